// The microblog feed reader on any document, read as a first page and then as a
// page added to it: the list only grows when adding, every finished record has
// its link fields as texts, and cleaned texts keep no line feed turned tab.
#include "fuzzsupport.h"
#include "services/microblog/searchparserxml.h"

namespace {

void check(const jl::Search& s) {
    for (const QString* link : {&s.entryLinkType, &s.entryLinkImageRel, &s.entryLinkImageHref,
                                &s.entryAlternateLinkRel, &s.entryAlternateLinkHref})
        if (link->isNull()) jlfuzz::broken("a link field of a finished record is absent");
    for (const QString* text : {&s.entryTitle, &s.entryContent, &s.authorName})
        if (text->contains(QLatin1Char('\t')) && !text->contains(QLatin1String("\n\n\t")))
            jlfuzz::broken("a tab survived the cleaning");
    if (s.authorName.isNull() != s.userName.isNull())
        jlfuzz::broken("the account name does not follow the author line");
    if (s.entryPublishedDate.isValid()) (void)s.entryPublishedDate.toString();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray document = jlfuzz::bytes(data, size);
    jl::SearchParserXml reader;
    reader.setAutoUpdate(true);
    reader.parseXMLData(document);
    const qsizetype first = reader.getsearchList().size();
    reader.setAutoUpdate(false);
    reader.parseXMLData(document);
    const jl::SearchList list = reader.getsearchList();
    if (list.size() != 2 * first) jlfuzz::broken("the second page did not add what the first read");
    for (const jl::SearchPtr& s : list) check(*s);
    // Every text the date reader may meet.
    (void)jl::SearchParserXml::dateFromString(QString::fromUtf8(document.left(64)));
    return 0;
}
