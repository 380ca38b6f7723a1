#include "platform/rt/abandon.h"

namespace rt {
namespace {
thread_local AbandonToken t_token;
}

AbandonToken NewAbandonToken() { return std::make_shared<std::atomic<bool>>(false); }

void BindAbandonToken(AbandonToken token) { t_token = std::move(token); }

bool IsAbandoned() { return t_token && t_token->load(); }

} // namespace rt
