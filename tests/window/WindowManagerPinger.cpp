// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowManagerPinger.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>

#include <xcb/xcb.h>

namespace zvtest {
namespace {

// With only_if_exists set to 0 the server creates the atom if it does not have it yet. A failed
// reply gives XCB_ATOM_NONE. The reply is allocated by xcb, so it is released with std::free.
uint32_t InternAtom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const uint32_t atom = reply->atom;
  std::free(reply);
  return atom;
}

}  // namespace

WindowManagerPinger::WindowManagerPinger() {
  int screenNumber = 0;
  // With a null display name xcb_connect reads $DISPLAY and writes the screen number named there
  // into screenNumber.
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // Steps to the screen $DISPLAY names. If that number is beyond the server's screens, rem reaches
  // 0 and the constructor returns with connection_ still null, so Connected() is false and Start
  // does nothing.
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) {
    xcb_disconnect(connection);
    return;
  }
  connection_ = connection;
  root_ = screens.data->root;
  protocolsAtom_ = InternAtom(connection_, "WM_PROTOCOLS");
  pingAtom_ = InternAtom(connection_, "_NET_WM_PING");
  // Answers go to the root window for whoever listens to its structure or redirects its
  // substructure (the window manager; here this client, which leaves the redirect to any
  // real one).
  const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection_);
}

WindowManagerPinger::~WindowManagerPinger() {
  // The thread is joined before the disconnect because Run uses connection_ until it exits.
  Stop();
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

void WindowManagerPinger::Start(uint32_t window, std::chrono::milliseconds interval) {
  // A second Start while a thread is running is ignored; after Stop has joined it, Start may run
  // again.
  if (connection_ == nullptr || thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this, window, interval] { Run(window, interval); });
}

std::vector<WindowManagerPinger::Clock::time_point> WindowManagerPinger::Stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  return answers_;
}

void WindowManagerPinger::SendPing(uint32_t window, uint32_t serial) {
  xcb_client_message_event_t ping{};
  ping.response_type = XCB_CLIENT_MESSAGE;
  ping.format = 32;
  ping.window = window;
  ping.type = protocolsAtom_;
  ping.data.data32[0] = pingAtom_;
  ping.data.data32[1] = serial;  // stands in for the timestamp a window manager sends
  // The window is also carried in data32[2], so CollectAnswers can match the answer that comes
  // back.
  ping.data.data32[2] = window;
  // With propagate 0 and an empty event mask, the X server delivers the event to the client that
  // created the window.
  xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&ping));
  xcb_flush(connection_);
}

void WindowManagerPinger::CollectAnswers(uint32_t window) {
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    // The 0x7F mask clears the bit the server sets on events that arrive through SendEvent, which
    // is how the window's answer arrives.
    if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
      const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
      if (message->type == protocolsAtom_ && message->data.data32[0] == pingAtom_ &&
          message->data.data32[2] == window) {
        std::lock_guard lock(mutex_);
        answers_.push_back(Clock::now());
      }
    }
    std::free(event);
  }
}

void WindowManagerPinger::Run(uint32_t window, std::chrono::milliseconds interval) {
  const int fd = xcb_get_file_descriptor(connection_);
  uint32_t serial = 0;
  Clock::time_point nextPing = Clock::now();
  while (!stopping_) {
    const Clock::time_point now = Clock::now();
    // nextPing moves by interval from its own schedule, not from now, so pings stay at 0, 250, 500
    // ms for a 250 ms interval. If the loop falls behind, one ping per pass catches up.
    if (now >= nextPing) {
      SendPing(window, ++serial);
      nextPing += interval;
    }
    const auto untilPing =
        std::chrono::duration_cast<std::chrono::milliseconds>(nextPing - Clock::now()).count();
    // The wait lasts until the next ping, clamped to 0..50 ms, so stopping_ is checked about every
    // 50 ms. A ping due in 180 ms waits at most 50 ms; an overdue ping waits 0 ms.
    pollfd readable{fd, POLLIN, 0};
    ::poll(&readable, 1, static_cast<int>(std::clamp<long>(untilPing, 0, 50)));
    // The queue is drained after every poll, whatever poll returned, because xcb may already hold
    // read events.
    CollectAnswers(window);
  }
}

AnswerGaps MeasureGaps(WindowManagerPinger::Clock::time_point start,
                       const std::vector<WindowManagerPinger::Clock::time_point>& answers,
                       WindowManagerPinger::Clock::time_point end) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  AnswerGaps gaps;
  gaps.answers = answers.size();
  // With no answers, first spans the whole run and longestAfterFirst stays 0.
  if (answers.empty()) {
    gaps.first = duration_cast<milliseconds>(end - start);
    return gaps;
  }
  gaps.first = duration_cast<milliseconds>(answers.front() - start);
  // For example, with start 0, answers at 400, 650 and 2900, and end 3000: first is 400, the gaps
  // are 250, 2250 and 100, and longestAfterFirst is 2250.
  for (size_t i = 1; i < answers.size(); ++i) {
    gaps.longestAfterFirst =
        std::max(gaps.longestAfterFirst, duration_cast<milliseconds>(answers[i] - answers[i - 1]));
  }
  gaps.longestAfterFirst =
      std::max(gaps.longestAfterFirst, duration_cast<milliseconds>(end - answers.back()));
  return gaps;
}

}  // namespace zvtest
