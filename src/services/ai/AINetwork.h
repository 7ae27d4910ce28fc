#pragma once

#include "services/ai/AIPolisher.h"

#include <functional>

// The AI rewrite's network side: one worker thread that owns the shared
// QNetworkAccessManager, sends the requests and reads the replies. Used only by
// AIPolisher.
namespace AINetwork {

// Sends `request` on the worker thread. `done` runs once, on `receiver`'s
// thread, with the read reply (or the network layer's error); it does not run
// when `receiver` is gone by then.
void send(AIProvider provider, AIPolisher::WireRequest request, QObject* receiver,
          std::function<void(const AIPolisher::Result&)> done);

}  // namespace AINetwork
