#pragma once
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <memory>

#include "core/historyobj.h"
#include "platform/foundation/runloop.h"
#include "services/status/statusservice.h"

namespace jltest {

// Another screen's status query that keeps running: it is sent to a local server
// that takes the connection and stays silent until release(), when the query
// ends without an answer.
class HeldQuery {
public:
    explicit HeldQuery(jl::StatusService& status)
        : client_(status, [this](const jl::StatusReply&) { ++replies_; }) {}
    ~HeldQuery() { release(); }
    HeldQuery(const HeldQuery&) = delete;
    HeldQuery& operator=(const HeldQuery&) = delete;

    // Sends the query: false when the service did not take it.
    bool send() {
        server_ = std::make_unique<QTcpServer>();
        if (!server_->listen(QHostAddress::LocalHost)) return false;
        const QString url =
            QStringLiteral("http://127.0.0.1:%1/development/xml").arg(server_->serverPort());
        return client_.send({url, false, 0, std::make_shared<jl::HistoryObj>()}) != nullptr;
    }
    // The server goes: the query ends without an answer. True once its reply came.
    bool release() {
        if (!server_) return true;
        server_.reset();
        return jl::runMainLoopUntil([this] { return !client_.isWaiting(); }, 10);
    }

    jl::StatusQueryClient& client() { return client_; }
    bool isWaiting() const { return client_.isWaiting(); }
    // How many replies the query's client heard.
    int replies() const { return replies_; }

private:
    int replies_ = 0;
    std::unique_ptr<QTcpServer> server_;
    jl::StatusQueryClient client_;
};

}  // namespace jltest
