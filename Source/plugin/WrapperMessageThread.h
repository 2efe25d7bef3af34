#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace zoro
{
// What the processor adds to the message thread that JUCE 7's VST3 and LV2 wrappers run on Linux ("JUCE
// Plugin Message Thread"), for as long as a processor of the VST3 or LV2 build lives. One object serves
// every processor of the process (juce::SharedResourcePointer).
//
// - Idle sleep. With no message waiting, the wrapper's thread polls its file descriptors every
//   millisecond, which costs an idle instance several times what its processing does. A descriptor of ours
//   that is ready whenever that thread runs the loop makes the loop call us, and we block in poll() on the
//   loop's other descriptors until a message or an X event arrives, or kPollTimeoutMs pass (the longest a
//   request to stop the thread waits). A loop that a host drives on its own thread (an LV2 UI's idle
//   calls, a VST3 host's run loop) must never block: there the descriptor is emptied and left alone, and
//   a one-second timer fills it again once the wrapper's thread runs the loop once more.
// - A lost display. The wrapper's thread opens the X display as it starts, before any editor is asked
//   for, and Xlib ends the process when the X server goes away ("X connection to :0 broken"), host and
//   unsaved work included. For that display, the process's I/O error handler and the display's exit
//   handler return instead of exiting (every other display keeps the handler it had), and the dead
//   connection leaves the loop. An editor cannot be opened on the lost display afterwards.
class WrapperMessageThread : private juce::Timer
{
public:
    WrapperMessageThread();
    ~WrapperMessageThread() override;

    static constexpr int kPollTimeoutMs = 50;

    // The descriptor and what its callback needs. The loop may still call a callback that it picked before
    // the callback was taken out, after this object has gone: the callback holds the state, and the
    // descriptor stays open until the last holder lets go, so that no other file takes its number.
    struct Descriptor
    {
        Descriptor();
        ~Descriptor();

        const int fd;                        // an eventfd, ready while it holds a count
        std::atomic<bool> inUse{true};       // false once the object has gone
        std::atomic<int> callsInProgress{0}; // which the object's destructor waits for

        JUCE_DECLARE_NON_COPYABLE(Descriptor)
    };

private:
    static void idle(Descriptor& ready); // the descriptor's callback: any thread that runs the loop
    void timerCallback() override;

    const std::shared_ptr<Descriptor> ready;

    JUCE_DECLARE_NON_COPYABLE(WrapperMessageThread)
};
} // namespace zoro
