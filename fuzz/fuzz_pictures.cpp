// The decoding of pictures from outside: an author's picture and the route map
// image, each on any bytes. What comes out stays within four times the view it
// fills (the size is read before anything is decoded).
#include "fuzzsupport.h"
#include "services/mapimage/mapimageclient.h"
#include "services/microblog/picturecache.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = jlfuzz::bytes(data, size);
    const QImage author = jl::pictures::decode(bytes);
    if (author.width() > jl::pictures::kMaxPictureSide ||
        author.height() > jl::pictures::kMaxPictureSide)
        jlfuzz::broken("an author's picture beyond its bound");
    const QImage route = jl::mapimage::decodeRouteImage(bytes);
    const QSize bound = jl::mapimage::kRouteImageView * 4;
    if (route.width() > bound.width() || route.height() > bound.height())
        jlfuzz::broken("a route image beyond its bound");
    if (!route.isNull()) (void)route.pixel(route.width() - 1, route.height() - 1);
    return 0;
}
