/*
 * Keeps the names of running assistants in a set under a mutex, so a second TryEnter for a name
 * gets an empty Ticket until Leave.
 */
#include "service/run_gate.h"

namespace ostrel {

RunGate::Ticket RunGate::TryEnter(const std::string& assistantName) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!running_.insert(assistantName).second) return Ticket();
  return Ticket(this, assistantName);
}

void RunGate::Leave(const std::string& assistantName) {
  std::lock_guard<std::mutex> hold(lock_);
  running_.erase(assistantName);
}

}  // namespace ostrel
