// One update run per assistant at a time: two runs would clean, download
// and copy into the same folders.
#pragma once

#include <mutex>
#include <set>
#include <string>

namespace ostrel {

class RunGate {
 public:
  // Holds the assistant's place while it lives; empty when another run had it.
  class Ticket {
   public:
    Ticket() = default;
    Ticket(RunGate* gate, std::string name) : gate_(gate), name_(std::move(name)) {}
    Ticket(Ticket&& other) noexcept : gate_(other.gate_), name_(std::move(other.name_)) { other.gate_ = nullptr; }
    Ticket& operator=(Ticket&&) = delete;
    ~Ticket() {
      if (gate_) gate_->Leave(name_);
    }
    explicit operator bool() const { return gate_ != nullptr; }

   private:
    RunGate* gate_ = nullptr;
    std::string name_;
  };

  Ticket TryEnter(const std::string& assistantName);

 private:
  void Leave(const std::string& assistantName);

  std::mutex lock_;
  std::set<std::string> running_;
};

}  // namespace ostrel
