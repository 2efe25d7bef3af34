#include "plugin/WrapperMessageThread.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

// JUCE's loop calls every callback that it found ready in one pass, even one that an earlier callback of
// the same pass took out. Here the earlier one destroys the object (a host closing the last instance) and
// opens a file, which may take the number of the object's descriptor: the late call must touch neither
// the object's memory nor that file.
TEST(WrapperMessageThread, ALateCallAfterTheObjectHasGoneTouchesNoOtherFile)
{
    int trigger[2];
    ASSERT_EQ(pipe(trigger), 0); // numbered below the object's descriptor, so its callback runs first
    auto object = std::make_unique<zoro::WrapperMessageThread>();

    int opened[2] = {-1, -1};
    juce::LinuxEventLoop::registerFdCallback(trigger[0],
                                             [&](int fd)
                                             {
                                                 char byte = 0;
                                                 ASSERT_EQ(read(fd, &byte, 1), 1);
                                                 object.reset();
                                                 ASSERT_EQ(pipe2(opened, O_NONBLOCK), 0);
                                                 ASSERT_EQ(write(opened[1], "12345678", 8), 8);
                                             });
    ASSERT_EQ(write(trigger[1], "x", 1), 1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    juce::LinuxEventLoop::unregisterFdCallback(trigger[0]);

    ASSERT_EQ(object, nullptr);
    char data[16];
    EXPECT_EQ(read(opened[0], data, sizeof data), 8) << "the late call read the new file";

    for (const int fd : {trigger[0], trigger[1], opened[0], opened[1]})
        close(fd);
}
