/*
 * Declares the free functions that the plugin's overrides of the same names forward to; the caller
 * owns whatever they return.
 */
#pragma once
// The network module's side of localpeers.h: Qt's TCP sockets and the DNS-SD
// daemon's client library.
#include "platform/system/localpeers.h"

namespace jl::net {

// Null on failure, with the reason in error unless that pointer is null. Port 0 lets the system
// pick one.
std::unique_ptr<TcpListener> listenTcp(const QString& address, quint16 port, AcceptHandler accepted,
                                       QString* error);
// Not null even for an unreachable host: that is reported later, through the stream's failed
// handler.
std::unique_ptr<TcpStream> connectTcp(const QString& host, quint16 port);

std::unique_ptr<DnsSdOperation> dnssdRegister(const QString& type, const QString& domain,
                                              const QString& name, quint16 port,
                                              DnsSdRegisterHandlers handlers, QString* error);
std::unique_ptr<DnsSdOperation> dnssdBrowse(const QString& type, const QString& domain,
                                            DnsSdBrowseHandlers handlers, QString* error);
std::unique_ptr<DnsSdOperation> dnssdResolve(const QString& name, const QString& type,
                                             const QString& domain, DnsSdResolveHandlers handlers,
                                             QString* error);

}  // namespace jl::net
