#include "Support/TlsTestServer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <csignal>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace Testing {

namespace {

template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Context = std::unique_ptr<SSL_CTX, Freer<SSL_CTX, SSL_CTX_free>>;

void require(bool condition, const char* what) {
    if (!condition) throw std::runtime_error(std::string("TlsTestServer: ") + what);
}

void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    require(extension != nullptr, "certificate extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for `key` named `commonName`, issued by `issuer` (itself when null) and signed with
// `issuerKey`.
Certificate makeCertificate(EVP_PKEY* key, const std::string& commonName, long serial, X509* issuer, EVP_PKEY* issuerKey) {
    Certificate certificate(X509_new());
    require(certificate != nullptr, "certificate");
    X509* c = certificate.get();
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 86400);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    X509_set_issuer_name(c, issuer != nullptr ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer != nullptr ? issuer : c;
    addExtension(c, signer, NID_subject_key_identifier, "hash");
    addExtension(c, signer, NID_authority_key_identifier, "keyid:always");
    require(X509_sign(c, issuerKey, EVP_sha256()) > 0, "signature");
    return certificate;
}

std::string pem(X509* certificate) {
    std::unique_ptr<BIO, Freer<BIO, BIO_free_all>> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), certificate);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

std::string reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        default: return "Status";
    }
}

bool writeAll(SSL* ssl, std::string_view bytes) {
    while (!bytes.empty()) {
        const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 16));
        const int written = SSL_write(ssl, bytes.data(), chunk);
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

struct TlsTestServer::State {
    Context context;
    int listener = -1;
    int stop = -1;
    std::thread thread;
    mutable std::mutex mutex;
    std::map<std::string, Reply> replies;
    std::vector<std::string> targets;

    void run();
    void serve(SSL* ssl);
};

void TlsTestServer::State::serve(SSL* ssl) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        const int read = SSL_read(ssl, buffer, sizeof buffer);
        if (read <= 0) return;
        head.append(buffer, static_cast<std::size_t>(read));
        if (head.size() > 65536) return;
    }
    const std::size_t firstSpace = head.find(' ');
    const std::size_t secondSpace = head.find(' ', firstSpace + 1);
    if (firstSpace == std::string::npos || secondSpace == std::string::npos) return;
    const std::string target = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    Reply reply{.status = 404, .body = "not found"};
    {
        std::lock_guard lock(mutex);
        targets.push_back(target);
        if (const auto found = replies.find(target); found != replies.end()) reply = found->second;
    }
    std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
    answer += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n";
    for (const auto& [name, value] : reply.headers) answer += name + ": " + value + "\r\n";
    answer += "\r\n";
    if (!writeAll(ssl, answer)) return;
    const std::size_t sent = reply.dropAfter ? std::min(*reply.dropAfter, reply.body.size()) : reply.body.size();
    if (!writeAll(ssl, std::string_view(reply.body).substr(0, sent))) return;
    if (!reply.dropAfter) SSL_shutdown(ssl);
}

void TlsTestServer::State::run() {
    for (;;) {
        pollfd watched[2] = {{.fd = listener, .events = POLLIN, .revents = 0}, {.fd = stop, .events = POLLIN, .revents = 0}};
        if (::poll(watched, 2, -1) < 0) continue;
        if (watched[1].revents != 0) return;
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        // A guard against a client that stops talking: the tests' clients never do.
        const timeval limit{.tv_sec = 10, .tv_usec = 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        SSL* ssl = SSL_new(context.get());
        if (ssl != nullptr) {
            SSL_set_fd(ssl, connection);
            if (SSL_accept(ssl) == 1) serve(ssl);
            SSL_free(ssl);
        }
        ::close(connection);
    }
}

TlsTestServer::TlsTestServer(Parameters parameters) : state_(std::make_shared<State>()), address_(parameters.address) {
    // A client that stops reading makes a write fail; that must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);

    const Key authorityKey(EVP_EC_gen("P-256"));
    const Key leafKey(EVP_EC_gen("P-256"));
    require(authorityKey && leafKey, "keys");
    const Certificate authority = makeCertificate(authorityKey.get(), "Tolvi Test Authority", 1, nullptr, authorityKey.get());
    addExtension(authority.get(), authority.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(authority.get(), authority.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    require(X509_sign(authority.get(), authorityKey.get(), EVP_sha256()) > 0, "authority signature");
    const Certificate leaf = makeCertificate(leafKey.get(), parameters.names.empty() ? "localhost" : parameters.names.front(),
                                             2, authority.get(), authorityKey.get());
    std::string alternativeNames;
    for (const std::string& name : parameters.names) {
        alternativeNames += (alternativeNames.empty() ? "DNS:" : ",DNS:") + name;
    }
    if (!alternativeNames.empty()) addExtension(leaf.get(), authority.get(), NID_subject_alt_name, alternativeNames);
    addExtension(leaf.get(), authority.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(leaf.get(), authority.get(), NID_ext_key_usage, "serverAuth");
    require(X509_sign(leaf.get(), authorityKey.get(), EVP_sha256()) > 0, "leaf signature");
    authority_ = pem(authority.get());

    state_->context.reset(SSL_CTX_new(TLS_server_method()));
    require(state_->context != nullptr, "TLS context");
    require(SSL_CTX_use_certificate(state_->context.get(), leaf.get()) == 1, "leaf certificate");
    require(SSL_CTX_use_PrivateKey(state_->context.get(), leafKey.get()) == 1, "leaf key");

    state_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    require(state_->listener >= 0, "socket");
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    require(::inet_pton(AF_INET, address_.c_str(), &bound.sin_addr) == 1, "address");
    require(::bind(state_->listener, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) == 0, "bind");
    require(::listen(state_->listener, 16) == 0, "listen");
    socklen_t length = sizeof bound;
    ::getsockname(state_->listener, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.sin_port);
    state_->stop = ::eventfd(0, EFD_CLOEXEC);
    require(state_->stop >= 0, "eventfd");
    state_->thread = std::thread([state = state_] { state->run(); });
}

TlsTestServer::~TlsTestServer() {
    const std::uint64_t one = 1;
    (void)!::write(state_->stop, &one, sizeof one);
    state_->thread.join();
    ::close(state_->listener);
    ::close(state_->stop);
}

std::string TlsTestServer::connectTo(const std::string& name) const {
    return name + ":443:" + address_ + ":" + std::to_string(port_);
}

void TlsTestServer::answer(const std::string& target, Reply reply) {
    std::lock_guard lock(state_->mutex);
    state_->replies[target] = std::move(reply);
}

std::vector<std::string> TlsTestServer::targets() const {
    std::lock_guard lock(state_->mutex);
    return state_->targets;
}

}  // namespace Testing
