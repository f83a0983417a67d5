/*
 * Serves one small HTML page that shows the start and destination given in the query. It keeps no
 * state, so no instance is needed.
 */
#include "mapssite.h"

#include <httplib.h>

#include <QString>

namespace jl::standin {

void MapsSiteService::installOn(Server& server) {
    server.get("/", [](const httplib::Request& req, httplib::Response& res) {
        auto value = [&](const char* key) {
            // Escaping keeps markup in a value as visible text; a missing parameter shows as
            // empty.
            return QString::fromStdString(req.get_param_value(key)).toHtmlEscaped();
        };
        // The two-value arg() fills both places in one pass, so a "%2" inside saddr stays as
        // typed.
        const QString page = QStringLiteral(
                                 "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Route"
                                 "</title></head><body><h1>Route</h1><p>From: %1</p><p>To: %2</p>"
                                 "</body></html>\n")
                                 .arg(value("saddr"), value("daddr"));
        const QByteArray body = page.toUtf8();
        res.set_content(body.constData(), size_t(body.size()), "text/html; charset=utf-8");
    });
}

}  // namespace jl::standin
