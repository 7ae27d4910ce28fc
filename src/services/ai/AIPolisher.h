#pragma once

// The AI subsystem: the rewrite of a dictation through an AI service and the
// three providers' wire formats, on a network worker thread. Uses the model
// layer and the text subsystem's replacement only.

#include "model/AIProvider.h"
#include "model/Mode.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <optional>
#include <variant>

class AIReply;

// Rewrites text through an AI language-model service: the Anthropic Messages
// API, an OpenAI-compatible chat-completions API, or the OpenAI-compatible
// endpoint of an Ollama server. A small value built afresh for every use
// (Preferences::polisher()), e.g.
//
//     const AIPolisher polisher{AIProvider::openai, baseURL, model, key};
//     if (polisher.isConfigured()) {
//         AIReply* reply = polisher.polish(text, mode, vocabulary);
//         QObject::connect(reply, &AIReply::finished, this, [this](const AIPolisher::Result& result) {
//             if (result.ok()) use(result.text); else show(result.error->description());
//         });
//     }
//
// polish() and transform() return at once. The request, the network wait and
// the reply clean-up run on a worker thread that owns the one shared
// QNetworkAccessManager; the result comes back as AIReply::finished on the
// thread that made the call (it needs a running event loop), always after the
// call has returned, even for errors found before anything is sent.
//
// Safety: only same-origin redirects are followed, so a key never reaches
// another host; CR, LF and NUL are removed from header values; the key is
// never logged; the server address must be an http or https URL with a host.
struct AIPolisher {
    AIProvider provider = AIProvider::none;
    QString baseURL;  // as typed; empty = the provider's default (ignored for Anthropic)
    QString model;
    QString apiKey;   // empty when there is none

    // Why a rewrite failed. `network` is the network layer's own failure
    // (no connection, time-out, cancellation), passed through with its own text.
    struct PolishError {
        enum class Kind { server, notConfigured, badURL, empty, network, tooLarge };
        Kind kind = Kind::empty;
        QString message;  // server: the service's message; network: the network layer's description
        QNetworkReply::NetworkError networkError = QNetworkReply::NoError;  // network only

        static PolishError server(const QString& message) { return {Kind::server, message}; }
        static PolishError notConfigured() { return {Kind::notConfigured, {}}; }
        static PolishError badURL() { return {Kind::badURL, {}}; }
        static PolishError empty() { return {Kind::empty, {}}; }
        static PolishError tooLarge() { return {Kind::tooLarge, {}}; }
        static PolishError network(QNetworkReply::NetworkError code, const QString& description)
        {
            return {Kind::network, description, code};
        }

        QString description() const;  // the text shown to the user
        bool operator==(const PolishError&) const = default;
    };

    struct Result {
        QString text;  // the rewrite; empty when failed
        std::optional<PolishError> error;
        bool ok() const { return !error; }
    };

    struct Prompt {
        QString system;
        QString user;
        bool operator==(const Prompt&) const = default;
    };

    // One request exactly as it goes on the wire.
    struct WireRequest {
        QUrl url;
        QList<QPair<QByteArray, QByteArray>> headers;  // in sending order
        QByteArray body;                                // compact JSON
        std::chrono::milliseconds idleTimeout{30000};
    };

    // The largest reply read (far beyond any rewrite); a larger one is an error.
    static constexpr qint64 maxReplyBytes = qint64(8) << 20;
    // A server's error message longer than this many characters is cut, its start kept.
    static constexpr qsizetype maxErrorMessageLength = 300;

    // False for `none`; Ollama needs a model; Anthropic and OpenAI need a model and a key.
    bool isConfigured() const;

    // Rewrites a cleaned dictation by the mode's instructions; `vocabulary` is the
    // dictionary's written terms, in order. The caller owns nothing: the reply
    // deletes itself after `finished`.
    AIReply* polish(const QString& text, const Mode& mode, const QStringList& vocabulary) const;
    // Applies a spoken instruction to the selected text (possibly empty).
    AIReply* transform(const QString& selection, const QString& instruction) const;

    // The pieces of one exchange, pure and callable from any thread.
    static Prompt polishPrompt(const QString& text, const Mode& mode, const QStringList& vocabulary);
    static Prompt transformPrompt(const QString& selection, const QString& instruction);
    std::variant<WireRequest, PolishError> request(const Prompt& prompt) const;
    // Reads a reply that arrived with an HTTP status (0 = no HTTP response).
    static Result readReply(AIProvider provider, int httpStatus, const QByteArray& body);
    // Removes think blocks, transcript and selection tags, outer whitespace and
    // one pair of enclosing straight double quotation marks.
    static QString unwrap(const QString& reply);

    // Test hooks: the Anthropic address is fixed for users; tests point it at a
    // loopback server. An empty URL or a zero time-out restores the default.
    static void overrideAnthropicEndpointForTesting(const QUrl& endpoint);
    static void overrideIdleTimeoutForTesting(std::chrono::milliseconds timeout);

    bool operator==(const AIPolisher&) const = default;

private:
    AIReply* complete(const Prompt& prompt) const;
};

// The pending result of one rewrite. Lives on the thread that asked for it,
// emits `finished` exactly once there and then deletes itself (deleteLater).
class AIReply : public QObject {
    Q_OBJECT
signals:
    void finished(const AIPolisher::Result& result);

private:
    friend struct AIPolisher;
    AIReply() = default;
    void deliver(const AIPolisher::Result& result);

    bool m_finished = false;
};
