#pragma once
// The alert server's clients: the device's alert preferences (users), one
// flight's registration (registerflight) and its withdrawal (deleteflight).
// Every request is a POST of a JSON object of strings, sent asynchronously; the
// reply is condensed into a word for the caller: "Success", "Fail" and, for the
// preferences, "FailNetowrk" after a transport error.
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace jl {

class FlightObject;
class TripFlight;

extern const char* const kAlertSuccess;      // "Success"
extern const char* const kAlertFail;         // "Fail"
extern const char* const kAlertFailNetwork;  // "FailNetowrk"

// The server's address for a path: deployment "alerts/scheme", "alerts/host" and
// "alerts/port" (8090); an empty host means the local stand-in.
QUrl alertServerURL(const char* path);

// A reply's status: a number or a numeric text; nothing when the reply is no JSON
// object or has none.
struct AlertReply {
    bool object = false;
    std::optional<int> status;
    QString trackingid;
};
AlertReply readAlertReply(const QByteArray& body);

class APNSSettings;
class APNSSettingsDelegate {
public:
    virtual ~APNSSettingsDelegate() = default;
    virtual void updateSettings(APNSSettings* client, const QString& status) = 0;
};

// Posts the preferences (StausChange, TimeChange, TermChange; absent = "true").
// Not shared: a screen makes one per change.
class APNSSettings {
public:
    APNSSettings();
    ~APNSSettings();
    void setDelegate(APNSSettingsDelegate* d) { delegate_ = d; }
    APNSSettingsDelegate* delegate() const { return delegate_; }
    // Sends nothing (and tells nothing) when no device token is stored.
    void updateSettings();
    // The body of a users request with this token (also the delegate's own).
    static QByteArray usersBody(const QString& token, bool leaveOutEmpty);

private:
    APNSSettingsDelegate* delegate_ = nullptr;
    quint64 fetch_ = 0;
};

class RegisterForAPNSDelegate {
public:
    virtual ~RegisterForAPNSDelegate() = default;
    virtual void updateRegistration(const QString& status) = 0;
    // The server answered with status 5: the reply is dropped, no outcome follows
    // and the alert list is left alone. Only a delegate that shows a busy state
    // needs to hear it; the others keep seeing no callback at all.
    virtual void registrationDropped() {}
};

class RegisterForAPNS {
public:
    static RegisterForAPNS& sharedRegisterForAPNS();
    void setDelegate(RegisterForAPNSDelegate* d) { delegate_ = d; }
    RegisterForAPNSDelegate* delegate() const { return delegate_; }
    // True when the request went out; false (nothing sent) without the flight,
    // a stored device token, or one of the six flight values.
    bool registerFlight(FlightObject* flight);
    bool registerTripFlight(const TripFlight* flight);

private:
    bool send(const QString& airline, const QString& number, const QDateTime& departs,
              const QString& origin, const QString& destination, const QDateTime& arrives);
    RegisterForAPNSDelegate* delegate_ = nullptr;
};

class DeleteAPNSFlightDelegate {
public:
    virtual ~DeleteAPNSFlightDelegate() = default;
    virtual void deleteStatus(const QString& status) = 0;
};

class DeleteAPNSFlight {
public:
    static DeleteAPNSFlight& sharedDeleteAPNSFlight();
    void setDelegate(DeleteAPNSFlightDelegate* d) { delegate_ = d; }
    DeleteAPNSFlightDelegate* delegate() const { return delegate_; }
    // A null tracking id sends nothing.
    void deRegisterFlight(const QString& trackingId);

private:
    DeleteAPNSFlightDelegate* delegate_ = nullptr;
};

// The alerts switched on: none of StausChange, TimeChange, TermChange is "true"
// (an absent key counts as "true").
bool isAllOFF();

}  // namespace jl
