#include <gtest/gtest.h>
#include <httplib.h>
#include <plist/plist.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <utility>

#include "oauthprovider.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/openurl.h"
#include "platform/system/secretstore.h"
#include "services/oauth/tqoauthapi.h"
#include "standin.h"
#include "support/testsupport.h"

using namespace jl;

namespace {

// ---- signing, independent of any server

TEST(OAuthSigning, MatchesTheRfc5849Example) {
    // The worked example of RFC 5849, section 1.2.
    TQOAuthCredentialConcreteStore store(
        {{kTQOAuthCredentialConsumerKey, "dpx95u4j0o4d8s18"},
         {kTQOAuthCredentialConsumerSecret, "kd24iq12o263ja94"},
         {kTQOAuthCredentialAccessToken, "nnpp935s01sl7vtp"},
         {kTQOAuthCredentialAccessTokenSecret, "pfsferu6ol9j7j98"}});
    TQOAuthURLRequest req;
    req.url = QUrl("http://photos.example.net/photos");
    req.parameters = {{"file", "vacation.jpg"}, {"size", "original"}};
    // The signature covers the nonce and the timestamp, so both must be fixed for it to come out
    // the same on each run.
    TQOAuthConnection::setFixedNonceAndTimestamp("kllo9940pd9333jh", 1191242096);
    const HttpRequest signed_ = TQOAuthConnection::signedRequest(req, store);
    // The fixed values would stay in force for later requests, so they are dropped before the
    // first check can fail.
    TQOAuthConnection::setFixedNonceAndTimestamp({}, 0);
    const QString url = signed_.url.toString(QUrl::FullyEncoded);
    // The request's own parameters come first, then the oauth ones. The signature stands last,
    // with its "+", "/" and "=" escaped: tR3+Ty81lMeYAr/Fid0kMTYa/WM= in plain form.
    EXPECT_TRUE(
        url.startsWith("http://photos.example.net/photos?file=vacation.jpg&oauth_consumer_key="))
        << url.toStdString();
    EXPECT_TRUE(url.endsWith("&oauth_signature=tR3%2BTy81lMeYAr%2FFid0kMTYa%2FWM%3D"))
        << url.toStdString();
    EXPECT_EQ(signed_.method, "GET");
}

TEST(OAuthSigning, BaseStringRules) {
    // A root URL is signed with "/" appended and its default port kept; equal
    // names are ordered by value; "~" stays and a space becomes %20 (escaped once
    // more in the base string).
    const QString base = TQOAuthConnection::signatureBaseString(
        "GET", QUrl("http://svc.example:80"), {{"b", "2"}, {"a", "x y~"}, {"b", "1"}});
    // The space in "x y~" becomes %20 in the parameter and %2520 when the joined parameters are
    // escaped again. b=1 stands before b=2 although it was given last.
    EXPECT_EQ(base, "GET&http%3A%2F%2Fsvc.example%3A80%2F&a%3Dx%2520y~%26b%3D1%26b%3D2");
}

TEST(OAuthUrls, Helpers) {
    EXPECT_EQ(oauthurl::absoluteNormalizedString(QUrl("https://h.example")), "https://h.example/");
    // The slash is added only to an address that has neither path nor query.
    EXPECT_EQ(oauthurl::absoluteNormalizedString(QUrl("https://h.example?x=1")),
              "https://h.example?x=1");
    // Only the "~" comes through as it is. A letter outside ASCII is escaped byte by byte in
    // UTF-8, so é gives %C3%A9.
    EXPECT_EQ(oauthurl::escape(":/?=,!$&'()*+;[]@# ~é"),
              "%3A%2F%3F%3D%2C%21%24%26%27%28%29%2A%2B%3B%5B%5D%40%23%20~%C3%A9");
    // An old query value wins over an added one of the same name.
    EXPECT_EQ(oauthurl::urlByAddingParameterDictionary(QUrl("https://h.example/a?t=old"),
                                                       {{"t", "new"}, {"u", "1 2"}})
                  .toString(QUrl::FullyEncoded),
              "https://h.example/a?t=old&u=1%202");
    // Without parameters the address stays as it was, with no bare "?" at its end.
    EXPECT_EQ(oauthurl::urlByAddingParameterDictionary(QUrl("https://h.example/a"), {}),
              QUrl("https://h.example/a"));
    const auto parsed = TQURLRequestParameter::parameterDictionaryFromString(
        "oauth_token=a%2Bb&oauth_token_secret=s&x%20y=1");
    EXPECT_EQ(dictionaryValue(parsed, "oauth_token"), "a+b");
    EXPECT_EQ(dictionaryValue(parsed, "x%20y"), "1") << "names are not decoded";
    EXPECT_TRUE(TQURLRequestParameter::parameterDictionaryFromString("").isEmpty());
}

TEST(OAuthUrls, DomainPatterns) {
    // A pattern with a leading dot matches the name itself and the hosts below it. The dot has to
    // be there in the host, so eviltrips.example does not pass for trips.example. Case is ignored
    // where the whole name is compared, but not in the suffix.
    struct Case {
        const char* host;
        const char* pattern;
        bool match;
    } cases[] = {
        {"127.0.0.2", "127.0.0.2", true},
        {"127.0.0.3", "127.0.0.2", false},
        {"api.trips.example", ".trips.example", true},
        {"api.trips.example", "trips.example", true},
        {"trips.example", ".trips.example", true},
        {"TRIPS.example", ".trips.example", true},
        {"trips.example", "trips.example", false},       // equal names do not match
        {"api.Trips.example", ".trips.example", false},  // the suffix compares with case
        {"trips.example.evil", ".trips.example", false},
        {"eviltrips.example", ".trips.example", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(oauthurl::domainMatches(c.host, c.pattern), c.match)
            << c.host << " ~ " << c.pattern;
    // An address needs four numeric parts, and 255 is refused as the last one while 254 is
    // accepted.
    EXPECT_TRUE(oauthurl::isIPAddress("10.0.0.254"));
    EXPECT_FALSE(oauthurl::isIPAddress("10.0.0.255"));
    EXPECT_FALSE(oauthurl::isIPAddress("10.0.0"));
    EXPECT_FALSE(oauthurl::isIPAddress("10.0.a.1"));
}

// The endpoint file is read from a deployment path: a damaged one yields no endpoint
// rather than a crash. libplist's XML reader keeps a raw NUL inside a string.
TEST(OAuthConfiguration, TextsWithANulByteAreNotEndpoints) {
    // The list is joined from byte arrays, which know their length, so a NUL in the access address
    // gets through to the parser instead of cutting the text short.
    auto plist = [](const QByteArray& key, const QByteArray& access) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>" +
               key +
               "</key><dict><key>TQOAuthRequestTokenURL</key><string>/oauth/request_token</string>"
               "<key>TQOAuthAccessTokenURL</key><string>" +
               access + "</string></dict></dict></plist>";
    };
    const QUrl base(QStringLiteral("http://127.0.0.2/"));
    // The length must be given, or the array would end at the first NUL: 18 characters, the byte
    // 1, three NULs and the "n" make 23.
    const QByteArray nul("/oauth/access_toke\x01\0\0\0n", 23);
    ASSERT_EQ(nul.size(), 23);

    // The same builder with an undamaged address comes first, which shows that only the bytes make
    // the difference below.
    const auto clean = TQOAuthAPI::endpointsFromConfiguration(
        plist("127.0.0.2", "/oauth/access_token"), "127.0.0.2", base);
    ASSERT_TRUE(clean);
    EXPECT_EQ(clean->accessToken, QUrl("http://127.0.0.2/oauth/access_token"));

    const auto damaged =
        TQOAuthAPI::endpointsFromConfiguration(plist("127.0.0.2", nul), "127.0.0.2", base);
    // One damaged text does not cost the whole entry: the request-token address is still read, and
    // the access-token address alone is empty.
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->requestToken, QUrl("http://127.0.0.2/oauth/request_token"));
    EXPECT_TRUE(damaged->accessToken.isEmpty());
}

// A binary property list put together object by object (references two bytes
// wide, offsets four): lists no writer makes, deep ones or ones that refer to one
// object along many paths.
class BinaryList {
public:
    // Like array and dict, this appends one object and returns its index, by which a later
    // container refers to it. A container can therefore be built only after its contents.
    int text(const QByteArray& s) { return add(counted(0x50, s.size()) + s); }
    int array(const QList<int>& items) {
        QByteArray o = counted(0xA0, items.size());
        for (int r : items) o += ref(r);
        return add(o);
    }
    // The format wants all the key references first and then all the value references, in the same
    // order, hence the two loops.
    int dict(const QList<std::pair<int, int>>& entries) {
        QByteArray o = counted(0xD0, entries.size());
        for (const auto& e : entries) o += ref(e.first);
        for (const auto& e : entries) o += ref(e.second);
        return add(o);
    }
    // Arrays of one element each, `levels` deep, around a text.
    int nested(int levels) {
        // nested(0) is the bare text; each further level adds one array that refers to the object
        // before it.
        int inner = text("x");
        for (int i = 0; i < levels; ++i) inner = array({inner});
        return inner;
    }
    // Lays out the header, the objects, the table of their offsets and the trailer. `top` is the
    // index of the root object, which need not be the first.
    QByteArray bytes(int top) const {
        QByteArray out = "bplist00";
        QByteArray table;
        for (const QByteArray& o : objects_) {
            // The offset is taken before the object is appended. The header is eight bytes long,
            // so the first object starts at 8.
            table += be(quint64(out.size()), 4);
            out += o;
        }
        const quint64 tableAt = quint64(out.size());
        out += table;
        // The trailer has 32 bytes: six zeros, the width of an offset, the width of a reference,
        // then the object count, the root's index and the table's position in eight bytes each.
        // The two widths must agree with what bytes() and ref() write.
        out += QByteArray(6, '\0') + char(4) + char(2);
        out += be(quint64(objects_.size()), 8) + be(quint64(top), 8) + be(tableAt, 8);
        return out;
    }

private:
    int add(const QByteArray& o) {
        objects_.push_back(o);
        return int(objects_.size()) - 1;
    }
    // Writes a number with its highest byte first, filling from the end: be(258, 2) gives the
    // bytes 1 and 2. Bits that do not fit the width are lost.
    static QByteArray be(quint64 v, int width) {
        QByteArray b(width, '\0');
        for (int i = width - 1; i >= 0; --i, v >>= 8) b[i] = char(v & 0xff);
        return b;
    }
    // Two bytes can name 65,536 objects, which leaves room for the 30,000 nested arrays below.
    static QByteArray ref(int r) { return be(quint64(r), 2); }
    // A count below 15 sits in the marker's low half, so a text of nine characters starts with
    // 0x59. From 15 on, that half is 0x0f and the count follows as a two-byte integer: 22
    // characters start with 5f 11 00 16.
    static QByteArray counted(quint8 marker, qsizetype n) {
        if (n < 15) return QByteArray(1, char(marker | n));
        return QByteArray(1, char(marker | 0x0f)) + char(0x11) + be(quint64(n), 2);
    }
    // An object's position here is the number other objects refer to it by, so the list only grows
    // and is never reordered.
    std::vector<QByteArray> objects_;
};

// The configuration is a dictionary of dictionaries of texts. One that nests deeper
// than a few levels, or whose tree holds more values than the file has bytes, is
// refused before libplist reads it: libplist takes seconds for a deep binary list
// within the size cap, and longer for one that refers to the same object along
// many paths (it copies the object for each). Each refused list here also holds
// the endpoints, which libplist would have found. The shipped configuration still
// reads, in both forms.
TEST(OAuthConfiguration, AListDeeperOrLargerThanTheFileNeedsIsRefused) {
    const QUrl base(QStringLiteral("http://127.0.0.2/"));
    const QByteArray endpoints =
        "<key>127.0.0.2</key><dict><key>TQOAuthRequestTokenURL</key>"
        "<string>/oauth/request_token</string></dict>";
    // The endpoints beside an entry of `levels` nested arrays.
    auto xml = [&](int levels) {
        // Levels count the containers: the outer dictionary and the three arrays of xml(3) make
        // four, which is still read, and xml(4) makes five.
        return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + endpoints +
               "<key>extra</key>" + QByteArray("<array>").repeated(levels) + "<string>x</string>" +
               QByteArray("</array>").repeated(levels) + "</dict></plist>";
    };
    auto binary = [](const std::function<int(BinaryList&)>& extra) {
        BinaryList l;
        const int entry =
            l.dict({{l.text("TQOAuthRequestTokenURL"), l.text("/oauth/request_token")}});
        // The extra objects go into the same list, and their root's index comes back. The outer
        // dictionary is built last because it needs both indexes.
        const int more = extra(l);
        return l.bytes(l.dict({{l.text("127.0.0.2"), entry}, {l.text("extra"), more}}));
    };
    QFile shippedFile(TQOAuthAPI::configurationFile());
    ASSERT_TRUE(shippedFile.open(QIODevice::ReadOnly));
    const QByteArray shipped = shippedFile.readAll();
    QByteArray shippedBinary;
    {
        // libplist turns the shipped XML into the binary form, so both forms hold the same
        // configuration.
        plist_t root = nullptr;
        plist_from_xml(shipped.constData(), uint32_t(shipped.size()), &root);
        ASSERT_TRUE(root);
        char* bin = nullptr;
        uint32_t length = 0;
        plist_to_bin(root, &bin, &length);
        // The bytes are copied out before libplist's buffer is released. The buffer and the tree
        // are separate allocations, each with its own release call.
        shippedBinary = QByteArray(bin, qsizetype(length));
        free(bin);
        plist_free(root);
    }
    ASSERT_TRUE(shippedBinary.startsWith("bplist00"));

    const struct {
        const char* name;
        QByteArray bytes;
        bool reads;
    } cases[] = {
        {"the shipped file", shipped, true},
        {"the shipped file, binary", shippedBinary, true},
        {"four levels", xml(3), true},
        {"four levels, binary", binary([](BinaryList& l) { return l.nested(3); }), true},
        {"five levels", xml(4), false},
        {"five levels, binary", binary([](BinaryList& l) { return l.nested(4); }), false},
        {"16,000 levels", xml(16000), false},
        {"30,000 levels, binary", binary([](BinaryList& l) { return l.nested(30000); }), false},
        {"80 x 80 x 80 references to one text, binary", binary([](BinaryList& l) {
             // Only four objects are written, and each array takes 164 bytes, yet following each
             // reference gives 80 x 80 x 80 = 512,000 texts. Depth alone would not refuse this
             // list, as the outer dictionary and three arrays make four levels.
             int inner = l.text("x");
             for (int level = 0; level < 3; ++level) inner = l.array(QList<int>(80, inner));
             return inner;
         }),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every list is within the size cap, so a refusal below comes from its depth or its number
        // of values.
        ASSERT_LE(c.bytes.size(), TQOAuthAPI::kMaxConfigurationBytes);
        const auto read = TQOAuthAPI::endpointsFromConfiguration(c.bytes, "127.0.0.2", base);
        EXPECT_EQ(bool(read), c.reads);
        if (read) {
            EXPECT_EQ(read->requestToken, QUrl("http://127.0.0.2/oauth/request_token"));
        }
    }
}

// ---- the secret store's file

class SecretFile : public ::testing::Test {
protected:
    // Moves the documents folder into a temporary one and names the file backend outright, so the
    // tests do not depend on what Automatic would pick. Derived fixtures run this first.
    void SetUp() override {
        saved = Paths::documents();
        Paths::setDocuments(dir.path());
        SecretStore::shared().setBackend(SecretStore::Backend::File);
    }
    void TearDown() override {
        SecretStore::shared().setBackend(SecretStore::Backend::Automatic);
        Paths::setDocuments(saved);
    }
    QTemporaryDir dir;
    QString saved;
};

TEST_F(SecretFile, ItemsKeptApartByHostOwnerOnlyAndKeptAcrossRuns) {
    auto& s = SecretStore::shared();
    // The two items share their name and number and differ only in the host texts, so a lookup
    // that left those out would find token-a for b.
    const SecretItem a{"127.0.0.2", "127.0.0.2", "oauth_token_access", 0x6f617574};
    const SecretItem b{"127.0.0.3", "127.0.0.3", "oauth_token_access", 0x6f617574};
    ASSERT_EQ(s.add(a, "token-a"), SecretStore::Result::Ok);
    EXPECT_FALSE(s.find(b).has_value());
    ASSERT_EQ(s.add(b, "token-b"), SecretStore::Result::Ok);
    // Adding an item that is already there replaces its value and is no error.
    ASSERT_EQ(s.add(a, "token-a2"), SecretStore::Result::Ok);
    EXPECT_EQ(s.find(a).value_or(""), "token-a2");
    EXPECT_EQ(s.find(b).value_or(""), "token-b");
    // Qt reports the owner's rights and the current user's separately. The user owns the file, so
    // both pairs show, and any right for group or others would make the comparison fail.
    EXPECT_EQ(QFile::permissions(SecretStore::filePath()),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);
    // Removing an item that was never there counts as done.
    EXPECT_EQ(s.remove({"x", "y", "absent", 1}), SecretStore::Result::Ok);
    // What the file holds is all there is: a new process reads the same.
    s.setBackend(SecretStore::Backend::File);
    EXPECT_EQ(s.find(b).value_or(""), "token-b");
    EXPECT_EQ(s.remove(b), SecretStore::Result::Ok);
    EXPECT_FALSE(s.find(b).has_value());
}

TEST_F(SecretFile, AnUnwritableFolderIsAnErrorNotACrash) {
    // No folder can be made beneath a plain file, whatever the user's rights, so this fails for an
    // administrator too.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Paths::setDocuments(dir.filePath("blocker/documents"));
    SecretStore::Result r;
    EXPECT_EQ(SecretStore::shared().add({"h", "h", "n", 1}, "v"), SecretStore::Result::Unavailable);
    EXPECT_FALSE(SecretStore::shared().find({"h", "h", "n", 1}, &r).has_value());
}

// A write that would make the file larger than the store reads is refused and
// leaves the file as it was: its items stay readable, nothing is set aside.
TEST_F(SecretFile, AWriteBeyondWhatIsReadIsRefusedAndTheFileStays) {
    auto& s = SecretStore::shared();
    const SecretItem kept{"h", "h", "kept", 1}, more{"h", "h", "more", 1};
    ASSERT_EQ(s.add(kept, "k"), SecretStore::Result::Ok);
    // What the file can still grow by, measured with the first item already in it.
    const qint64 room = SecretStore::kMaxFileBytes - QFileInfo(SecretStore::filePath()).size();
    // The new item's names and punctuation need space beside its value. Sixty-four bytes below the
    // limit leave enough for them; sixty-four above cannot fit at all.
    for (const qint64 value : {room - 64, room + 64}) {
        SCOPED_TRACE(value);
        const bool fits = value < room;
        EXPECT_EQ(s.add(more, QString(value, 'v')),
                  fits ? SecretStore::Result::Ok : SecretStore::Result::Unavailable);
        EXPECT_LE(QFileInfo(SecretStore::filePath()).size(), SecretStore::kMaxFileBytes);
        EXPECT_EQ(s.find(kept).value_or(""), "k");
        // After the refused write the item still has the value of the round before, which was room
        // - 64 long.
        EXPECT_EQ(s.find(more).value_or("").size(), fits ? value : room - 64);
        EXPECT_TRUE(s.takeProblems().isEmpty());
        // A damaged store would be set aside under such a name, so finding none shows that the
        // file was not taken for damaged.
        EXPECT_TRUE(QDir(dir.path()).entryList({"secrets.json.*"}).isEmpty());
    }
}

// ---- the flows against the two providers' stand-ins

class OAuthFlows : public SecretFile {
protected:
    // Builds on the secret file's setup, then starts both providers. Their addresses are known
    // only once the servers run, so the webroot is set after the start.
    void SetUp() override {
        SecretFile::SetUp();
        UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
        Deployment::shared().set("network/plain_http_hosts", "127.0.0.1,127.0.0.2,127.0.0.3");
        tripit.installOn(tripitServer);
        sync.installOn(syncServer);
        // Port 0 takes any free port. The two servers use different loopback addresses so that the
        // clients see two different hosts.
        ASSERT_GT(tripitServer.start(0, "127.0.0.2"), 0);
        ASSERT_GT(syncServer.start(0, "127.0.0.3"), 0);
        sync.addAccount("ann@example.com", "s3cret p&ss");
        // The last argument leaves this account without activation, for the login that is refused
        // for that reason.
        sync.addAccount("new@example.com", "pw", false);
        Deployment::shared().set("tripit/webroot", tripitServer.baseUrl() + "/");
        // Notes the page instead of starting a browser, and reports success so that the flow goes
        // on.
        setOpenURLHandler([this](const QUrl& u) {
            opened.append(u);
            return true;
        });
    }
    void TearDown() override {
        // The handler refers to this fixture, so it is taken out before the fixture goes.
        setOpenURLHandler({});
        tripitServer.stop();
        syncServer.stop();
        Deployment::shared().reset();
        UserDefaults::setStandardPath({});
        SecretFile::TearDown();
    }
    std::unique_ptr<TQOAuthAPI> tripitClient() {
        // Each call makes a separate client, so a second one stands for the next start of the
        // application: what it knows of a sign-in comes from the store.
        return std::make_unique<TQOAuthAPI>(
            QVariantMap{{kTQOAuthCredentialConsumerKey, "tripit-key"},
                        {kTQOAuthCredentialConsumerSecret, "tripit-secret"}},
            QUrl(tripitServer.baseUrl() + "/"));
    }
    std::unique_ptr<TQOAuthAPI> syncClient() {
        // The base address ends in /api/, matching the path prefix the sync provider was made
        // with.
        return std::make_unique<TQOAuthAPI>(
            QVariantMap{{kTQOAuthCredentialConsumerKey, "sync-key"},
                        {kTQOAuthCredentialConsumerSecret, "sync-secret"}},
            QUrl(syncServer.baseUrl() + "/api/"));
    }
    // Hears what the client has to tell the user.
    struct Listener : TQOAuthAPIDelegate {
        // The test lends its own list and must set it before a message can arrive, since
        // userMessage writes through it unchecked.
        QStringList* log = nullptr;
        void userMessage(const QString& text) override { *log << "message:" + text; }
    };

    standin::Server tripitServer, syncServer;
    standin::OAuthProvider tripit{"", "tripit-key", "tripit-secret"};
    standin::OAuthProvider sync{"/api", "sync-key", "sync-secret"};
    QList<QUrl> opened;
};

class Callback : public TQOAuthAPIDelegate {
public:
    // The client puts this address into the authorisation page's oauth_callback, and the browser
    // comes back to it.
    std::optional<QString> callbackURLForCompletedUserAuthorization() override {
        return QString("jetlore://TripItSync");
    }
};

TEST_F(OAuthFlows, BrowserFlowKeepsTheAccessTokenAndDropsTheRequestToken) {
    auto api = tripitClient();
    Callback cb;
    api->setDelegate(&cb);
    EXPECT_EQ(api->isPlenko(), "no");
    EXPECT_FALSE(api->isAuthenticated());
    // The state is 1 while the request token is being fetched, 2 once the page has been opened,
    // and 4 when the access token has been received and kept.
    api->authenticate();
    EXPECT_EQ(api->authenticationState(), 1);
    ASSERT_TRUE(runMainLoopUntil([&] { return !opened.isEmpty(); }, 5));
    EXPECT_EQ(api->authenticationState(), 2);
    const std::string rt = tripit.lastRequestToken();
    const QUrl page = opened.first();
    EXPECT_EQ(page.host(), "127.0.0.2");
    EXPECT_TRUE(
        page.query(QUrl::FullyEncoded).contains("oauth_callback=jetlore%3A%2F%2FTripItSync"))
        << page.toString(QUrl::FullyEncoded).toStdString();

    // The person presses Allow; the browser comes back through the callback.
    ASSERT_TRUE(tripit.approve(rt));
    // A callback counts only if it names the request token this client was given. The forged one
    // is tried first, so it must also leave the waiting sign-in intact for the real one.
    EXPECT_FALSE(
        api->acceptsAuthorizationCallback(QUrl("jetlore://TripItSync?oauth_token=forged")));
    ASSERT_TRUE(api->acceptsAuthorizationCallback(
        QUrl(QString::fromStdString("jetlore://TripItSync?oauth_token=" + rt))));
    // The same call as before now carries on from the approved request token and asks for the
    // access token.
    api->authenticate();
    ASSERT_TRUE(runMainLoopUntil([&] { return api->authenticationState() == 4; }, 5));
    for (const char* name :
         {"oauth_token_access", "oauth_token_access_secret", "oauth_session_handle"})
        EXPECT_TRUE(api->findValueFromKeychainUsingName(name).has_value()) << name;
    // The request token has served its turn once the access token is kept.
    for (const char* name : {"oauth_token_request", "oauth_token_request_secret"})
        EXPECT_FALSE(api->findValueFromKeychainUsingName(name).has_value()) << name;

    // A new client (the next start) is signed in from the store alone.
    api.reset();
    auto again = tripitClient();
    EXPECT_TRUE(again->isAuthenticated());
    // Signed requests go through with the stored access token.
    std::optional<QString> answer;
    bool done = false;
    tripitServer.get("/v1/list/trip", [&](const httplib::Request& req, httplib::Response& res) {
        std::string token, problem;
        // A request can pass without naming a token, so the route also asks for one; otherwise a
        // client that forgot its access token would seem to work.
        const bool ok = tripit.verify(req, &token, &problem);
        res.set_content(ok && !token.empty() ? "trips" : "bad:" + problem, "text/plain");
    });
    again->performMethod("v1/list/trip", [&](const QUrl&, const std::optional<QString>& a) {
        answer = a;
        done = true;
    });
    ASSERT_TRUE(runMainLoopUntil([&] { return done; }, 5));
    EXPECT_EQ(answer.value_or("<none>"), "trips");

    // Signing out drops the session handle as well, which could otherwise still be used to renew
    // the access token.
    again->discardServerCredentials();
    EXPECT_FALSE(again->isAuthenticated());
    EXPECT_FALSE(again->findValueFromKeychainUsingName("oauth_session_handle").has_value());
}

// A person in a browser: the page the application opened, its form sent with
// "Allow" as the browser sends it. The stand-in then sends the browser back to
// the application's callback, as TripIt does.
TEST_F(OAuthFlows, AllowOnTheStandInsPageGoesBackThroughTheCallback) {
    auto api = tripitClient();
    Callback cb;
    api->setDelegate(&cb);
    api->authenticate();
    ASSERT_TRUE(runMainLoopUntil([&] { return !opened.isEmpty(); }, 5));
    const QUrl page = opened.first();
    // httplib follows no redirect unless told to, so the 302 to the application's own scheme can
    // be read below.
    httplib::Client browser(page.host().toStdString(), page.port());
    auto shown =
        browser.Get(page.path().toStdString() + "?" + page.query(QUrl::FullyEncoded).toStdString());
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->status, 200);
    // The form's fields, as the browser submits them (GET, the page's own address).
    static const QRegularExpression field(
        QStringLiteral("<input type=\"hidden\" name=\"([^\"]+)\" value=\"([^\"]*)\">"));
    QStringList pairs;
    // Collects each hidden field. Values are escaped again because the callback address holds
    // characters such as ":" and "/".
    for (auto it = field.globalMatch(QString::fromStdString(shown->body)); it.hasNext();) {
        const auto m = it.next();
        pairs << m.captured(1) + "=" + QString::fromLatin1(QUrl::toPercentEncoding(m.captured(2)));
    }
    auto allowed = browser.Get(page.path().toStdString() + "?" + pairs.join("&").toStdString());
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->status, 302) << allowed->body;
    const QString location = QString::fromStdString(allowed->get_header_value("Location"));
    EXPECT_TRUE(location.startsWith("jetlore://TripItSync?")) << location.toStdString();
    const QUrl back(location);
    ASSERT_TRUE(api->acceptsAuthorizationCallback(back)) << back.toString().toStdString();
    api->authenticate();
    EXPECT_TRUE(runMainLoopUntil([&] { return api->authenticationState() == 4; }, 5));
}

// The stand-in keeps its sign-ins in its folder: a sign-in made before the
// stand-in restarted still signs requests after it, and the file is the user's alone.
TEST_F(OAuthFlows, SignInsOutliveTheStandIn) {
    const QString kept = dir.filePath("standin/tripit-tokens.json");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("standin")));
    // Set before the sign-in, so that its tokens go into the file.
    tripit.keepTokensIn(kept);
    auto api = tripitClient();
    Callback cb;
    api->setDelegate(&cb);
    api->authenticate();
    ASSERT_TRUE(runMainLoopUntil([&] { return !opened.isEmpty(); }, 5));
    // The account approved here is kept with the token; the restarted provider has to report it at
    // the end.
    ASSERT_TRUE(tripit.approve(tripit.lastRequestToken(), "anna"));
    api->authenticate();
    ASSERT_TRUE(runMainLoopUntil([&] { return api->authenticationState() == 4; }, 5));
    api.reset();
    const QFileDevice::Permissions mode = QFile(kept).permissions();
    EXPECT_TRUE(mode.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(mode & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));

    // The stand-in restarts (a new process: a new provider on a new port).
    tripitServer.stop();
    standin::Server again;
    // This provider shares no memory with the first one, so it can know the token only from the
    // file.
    standin::OAuthProvider restarted{"", "tripit-key", "tripit-secret"};
    restarted.keepTokensIn(kept);
    restarted.installOn(again);
    std::string account;
    again.get("/v1/list/trip", [&](const httplib::Request& req, httplib::Response& res) {
        std::string token, problem;
        const bool ok = restarted.verify(req, &token, &problem, &account);
        // Unlike the browser flow's route, this one answers 401 when the check fails, so the
        // client's status shows the outcome.
        res.status = ok && !token.empty() ? 200 : 401;
        res.set_content(ok ? "trips" : "oauth_problem=" + problem, "text/plain");
    });
    ASSERT_GT(again.start(0, "127.0.0.2"), 0);
    Deployment::shared().set("tripit/webroot", again.baseUrl() + "/");
    auto next = std::make_unique<TQOAuthAPI>(
        QVariantMap{{kTQOAuthCredentialConsumerKey, "tripit-key"},
                    {kTQOAuthCredentialConsumerSecret, "tripit-secret"}},
        QUrl(again.baseUrl() + "/"));
    // The port is new but the host is the same, and the stored token is found again: a changed
    // port does not sign the person out.
    ASSERT_TRUE(next->isAuthenticated());
    std::optional<TQOAuthAPI::Answer> answer;
    next->performMethod(QStringLiteral("v1/list/trip"), QUrl(again.baseUrl() + "/"), {},
                        [&](const TQOAuthAPI::Answer& a) { answer = a; });
    ASSERT_TRUE(runMainLoopUntil([&] { return answer.has_value(); }, 5));
    EXPECT_EQ(answer->status, 200) << answer->text.value_or("<none>").toStdString();
    EXPECT_EQ(account, "anna");
    again.stop();
}

TEST_F(OAuthFlows, AnAuthorisationPageOnAnotherHostIsNotOpened) {
    auto api = tripitClient();
    tripit.setAuthorizationURL("http://127.0.0.9/phish");
    api->authenticate();
    // Waits for the state to leave 1, for one second at most. Whether it moves is not checked,
    // only that nothing was opened and that state 2 was not reached.
    runMainLoopUntil([&] { return api->authenticationState() != 1; }, 1);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_NE(api->authenticationState(), 2);
}

TEST_F(OAuthFlows, TripSyncSignInAnswers) {
    struct Case {
        std::string scripted;  // empty: the account decides
        QString email, password;
        bool signedIn;
        QString alert;
    } cases[] = {
        {"", "ann@example.com", "s3cret p&ss", true, ""},
        {"", "ann@example.com", "wrong", false, "Login failed"},
        {"", "new@example.com", "pw", false, "Email is not activated"},
        {"2", "ann@example.com", "s3cret p&ss", false, ""},
        {"4", "ann@example.com", "s3cret p&ss", false, "Server not reachable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email.toStdString() + " " + c.scripted);
        sync.setLoginAnswer(c.scripted);
        auto api = syncClient();
        // The store outlasts each round, so the access token of the first, successful case would
        // make the later ones look signed in.
        api->discardServerCredentials();
        int errors = 0, received = 0;
        QStringList log;
        Listener listener;
        listener.log = &log;
        api->setDelegate(&listener);
        // One list takes both the notifications and the delegate's messages, so their order can be
        // checked as well as their number.
        auto& center = NotificationCenter::defaultCenter();
        center.addObserver(this, kPlenkoLoginErrorOccured, [&](const Notification&) {
            ++errors;
            log << "error";
        });
        center.addObserver(this, TQOAuthNotificationPlenkoAccessTokenReceived,
                           [&](const Notification& n) {
                               EXPECT_EQ(n.sender, api.get());
                               ++received;
                           });
        api->authenticate_plenko();
        // The address is filled in once the request token has arrived, and the login needs that
        // token.
        ASSERT_TRUE(runMainLoopUntil([&] { return !api->url_plenko().isEmpty(); }, 5));
        EXPECT_TRUE(opened.isEmpty()) << "no browser for the trip-sync sign-in";
        api->loginAuthenticate({{"useremail", c.email},
                                {"password", c.password},
                                {"devicename", "Desk"},
                                {"deviceid", "id-1"},
                                {"devicemodel", "Linux"}});
        ASSERT_TRUE(runMainLoopUntil([&] { return errors + received > 0; }, 5));
        // A message follows the error notification, so a little more time is given for it and for
        // any second notification.
        runMainLoopFor(0.05);
        EXPECT_EQ(api->isAuthenticated(), c.signedIn);
        EXPECT_EQ(received, c.signedIn ? 1 : 0);
        EXPECT_EQ(errors, c.signedIn ? 0 : 1);
        // The refusal's word comes after the error notification, and only then.
        QStringList expected;
        // An answer of "2" gives the error alone, while "4" gives the error and then a message.
        if (!c.signedIn) expected << "error";
        if (!c.alert.isEmpty()) expected << "message:" + c.alert;
        EXPECT_EQ(log, expected);
        // The observers refer to this round's variables and would be called again in the next one.
        center.removeObserver(this);
    }
    // The password never reaches the stand-in's log.
    for (const auto& r : syncServer.requests()) {
        EXPECT_EQ(r.query.find("s3cret"), std::string::npos) << r.query;
    }
}

// The sign-in answer's entry goes into the access-token request's address: one
// up to kMaxLoginEntryChars in its name and its value is sent, a longer one is a
// refusal and nothing is sent (a 16 MiB answer would otherwise be escaped, signed
// and sent whole).
TEST_F(OAuthFlows, ATripSyncAnswerEntryLongerThanAnyVerifierIsRefusedUnsent) {
    const int most = TQOAuthAPI::kMaxLoginEntryChars;
    // The limit holds for the name and the value separately: exactly kMaxLoginEntryChars passes in
    // either, and one more is refused.
    struct Case {
        QString name, value;
        bool sent;
    } cases[] = {
        {"oauth_verifier", QString(most, 'v'), true},
        {"oauth_verifier", QString(most + 1, 'v'), false},
        {QString(most, 'n'), "v1", true},
        {QString(most + 1, 'n'), "v1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.name.size()) + " " + std::to_string(c.value.size()));
        // Scripts the answer as a JSON object with this single entry.
        sync.setLoginAnswer(("{\"" + c.name + "\":\"" + c.value + "\"}").toStdString());
        auto api = syncClient();
        api->discardServerCredentials();
        int errors = 0;
        auto& center = NotificationCenter::defaultCenter();
        center.addObserver(this, kPlenkoLoginErrorOccured, [&](const Notification&) { ++errors; });
        api->authenticate_plenko();
        ASSERT_TRUE(runMainLoopUntil([&] { return !api->url_plenko().isEmpty(); }, 5));
        // Clears away the request-token exchange, so that the log holds what the login causes.
        syncServer.clearRequests();
        // Reads the server's log afresh on each call, so it can serve as the condition of a wait.
        auto tokenRequests = [&] {
            std::vector<standin::LoggedRequest> out;
            for (const auto& r : syncServer.requests())
                if (r.path == "/api/oauth/access_token") out.push_back(r);
            return out;
        };
        api->loginAuthenticate({{"useremail", "ann@example.com"}, {"password", "s3cret p&ss"}});
        // Either outcome ends the wait. The short run after it would let the other one show up
        // too, and the counts below would then fail.
        ASSERT_TRUE(runMainLoopUntil([&] { return errors > 0 || !tokenRequests().empty(); }, 5));
        runMainLoopFor(0.05);
        center.removeObserver(this);
        const auto sent = tokenRequests();
        EXPECT_EQ(errors, c.sent ? 0 : 1);
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            // The entry must arrive whole, under its own name, even when that name is the long
            // part.
            EXPECT_NE(sent.front().query.find((c.name + "=" + c.value).toStdString()),
                      std::string::npos);
        }
    }
}

TEST_F(OAuthFlows, NoTokenCrossesBetweenTheServices) {
    // Both clients use the same store and the same process at once, so only the host keeps their
    // items apart.
    auto trips = tripitClient();
    auto syncing = syncClient();
    syncing->authenticate_plenko();
    ASSERT_TRUE(runMainLoopUntil([&] { return !syncing->url_plenko().isEmpty(); }, 5));
    // The trip-sync request token lands in its own store only.
    EXPECT_TRUE(syncing->findValueFromKeychainUsingName("oauth_token_request").has_value());
    EXPECT_FALSE(trips->findValueFromKeychainUsingName("oauth_token_request").has_value());
    // The token must not show up in the other client's memory either.
    EXPECT_TRUE(trips->credentials().requestToken().isEmpty());

    syncing->loginAuthenticate({{"useremail", "ann@example.com"}, {"password", "s3cret p&ss"}});
    ASSERT_TRUE(runMainLoopUntil([&] { return syncing->authenticationState() == 4; }, 5));
    EXPECT_TRUE(syncing->isAuthenticated());
    EXPECT_FALSE(trips->isAuthenticated());

    // TripIt's request token being rejected signs nobody out of the trip sync.
    trips->authenticate();
    ASSERT_TRUE(runMainLoopUntil([&] { return !opened.isEmpty(); }, 5));
    // Rejection starts only after the page was opened. Earlier, it could have hit the fetching of
    // the request token and not its exchange.
    tripit.rejectTokens(true);
    trips->authenticate();  // the access-token request with a now rejected token
    // The rejected request token disappearing from the store is the sign that the refusal has been
    // dealt with.
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return !trips->findValueFromKeychainUsingName("oauth_token_request"); }, 5));
    EXPECT_TRUE(syncing->isAuthenticated());
    EXPECT_TRUE(syncing->findValueFromKeychainUsingName("oauth_token_access").has_value());
}

TEST_F(OAuthFlows, ARejectionCountsOnlyForTheTokenThatWasSent) {
    // An answer to a request signed with a token that was replaced while it was
    // on its way says nothing of the new one.
    for (const bool replacedMeanwhile : {false, true}) {
        auto api = syncClient();
        api->authenticate_plenko();
        ASSERT_TRUE(runMainLoopUntil([&] { return !api->url_plenko().isEmpty(); }, 5));
        api->loginAuthenticate({{"useremail", "ann@example.com"}, {"password", "s3cret p&ss"}});
        ASSERT_TRUE(runMainLoopUntil([&] { return api->authenticationState() == 4; }, 5));
        int rejected = 0;
        // Only the address of this variable matters: it identifies the observer when it is
        // removed.
        int observer = 0;
        // The last argument limits the observer to notifications sent by this client.
        NotificationCenter::defaultCenter().addObserver(
            &observer, QString::fromLatin1("TQOAuthNotificationAccessTokenRejected"),
            [&](const Notification&) { ++rejected; }, api.get());
        sync.rejectTokens(true);
        bool answered = false;
        // With no method name, the signed request goes to the given address itself.
        ASSERT_TRUE(api->performMethod(
            QString(), QUrl(syncServer.baseUrl() + "/api/oauth/access_token"), {},
            [&](const QUrl&, const std::optional<QString>&) { answered = true; }));
        // The request was signed with the old token, and the main loop has not run since, so its
        // rejection is handled when the new token is already in place.
        if (replacedMeanwhile) api->credentials().setAccessToken("refreshed-meanwhile");
        ASSERT_TRUE(runMainLoopUntil([&] { return answered; }, 5));
        runMainLoopFor(0.05);
        NotificationCenter::defaultCenter().removeObserver(&observer);
        // Otherwise the sign-in at the start of the next round would be rejected.
        sync.rejectTokens(false);
        EXPECT_EQ(rejected, replacedMeanwhile ? 0 : 1) << replacedMeanwhile;
        api->discardServerCredentials();
    }
}

TEST_F(OAuthFlows, ASignInTheSecretStoreCannotKeepFailsWithAMessage) {
    auto api = syncClient();
    QStringList log;
    Listener listener;
    listener.log = &log;
    api->setDelegate(&listener);
    int errors = 0, successes = 0, observer = 0;
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(&observer, QString::fromLatin1("kPlenkoLoginErrorOccured"),
                       [&](const Notification&) { ++errors; });
    center.addObserver(&observer,
                       QString::fromLatin1("TQOAuthNotificationPlenkoAccessTokenReceived"),
                       [&](const Notification&) { ++successes; });
    // The request token is fetched while the store still works, so that the failure falls on
    // saving the access token.
    api->authenticate_plenko();
    ASSERT_TRUE(runMainLoopUntil([&] { return !api->url_plenko().isEmpty(); }, 5));
    // From here on the store cannot write: a file stands where its folder would be.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Paths::setDocuments(dir.filePath("blocker/documents"));
    api->loginAuthenticate({{"useremail", "ann@example.com"}, {"password", "s3cret p&ss"}});
    // The failure must come as an error notification, which is what the sign-in screen can act on.
    ASSERT_TRUE(runMainLoopUntil([&] { return errors > 0; }, 5));
    runMainLoopFor(0.05);
    center.removeObserver(&observer);
    EXPECT_EQ(successes, 0);
    EXPECT_NE(api->authenticationState(), 4);
    EXPECT_FALSE(api->isAuthenticated());
    // The token is not kept in memory either. It would seem to work until the next start and then
    // be gone.
    EXPECT_TRUE(api->credentials().accessToken().isEmpty());
    // A single message is expected: the failed saving of several values must not give one each.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith("message:") && log.first().contains("could not be saved"))
        << log.first().toStdString();
}

TEST_F(OAuthFlows, WithoutAnEndpointEntryNothingIsSent) {
    QFile empty(dir.filePath("empty.plist"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    // The list is valid but empty, so it reads well and just has no entry for this host.
    empty.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
    empty.close();
    // The client takes its endpoints from this file, so the setting comes before the client is
    // made.
    Deployment::shared().set("oauth/autoconfig", empty.fileName());
    auto api = syncClient();
    EXPECT_TRUE(api->oauthRequestTokenURL().isEmpty());
    syncServer.clearRequests();
    api->authenticate_plenko();
    // There is no event to wait for when nothing should happen, so the loop runs for a fixed time.
    runMainLoopFor(0.1);
    EXPECT_TRUE(syncServer.requests().empty());
    // The state stays 0 and does not stop at 1, where a client waiting for a request token would
    // be.
    EXPECT_EQ(api->authenticationState(), 0);
    EXPECT_FALSE(api->isAuthenticated());
}

TEST_F(OAuthFlows, AnExpiredTokenIsRefreshedWithItsSessionHandle) {
    // A lifetime of one second makes the token run out within the test. It is set before the
    // sign-in because it applies to tokens issued afterwards.
    sync.setExpiresIn(1);
    auto api = syncClient();
    api->authenticate_plenko();
    ASSERT_TRUE(runMainLoopUntil([&] { return !api->url_plenko().isEmpty(); }, 5));
    api->loginAuthenticate({{"useremail", "ann@example.com"}, {"password", "s3cret p&ss"}});
    ASSERT_TRUE(runMainLoopUntil([&] { return api->authenticationState() == 4; }, 5));
    ASSERT_NE(api->refreshTimer(), nullptr);
    const QString first = api->credentials().accessToken();
    // The test calls nothing here: the second token has to be fetched by the client's own timer.
    ASSERT_TRUE(runMainLoopUntil([&] { return sync.accessTokensIssued() >= 2; }, 5));
    // The server counts a token when it issues it, so the client gets a moment to read the answer.
    runMainLoopFor(0.1);
    EXPECT_NE(api->credentials().accessToken(), first);
    // An emptied token would differ from the first one too, so this check is needed beside the one
    // above.
    EXPECT_FALSE(api->credentials().accessToken().isEmpty());
}

}  // namespace
