// Entry point shared by every test program.
//
// - JUCE's message manager exists for the whole run, so timers and async updates can be
//   driven with runDispatchLoopUntil ().
// - A JUCE assertion fails the running test instead of scrolling past in the log.
// - The data folder is a fresh temporary directory: no test touches the machine-wide one.

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <unistd.h>

namespace
{
class AssertionsFailTests final : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("JUCE Assertion failure"))
            ADD_FAILURE() << message;
    }
};

class TemporaryDataFolder final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Named after the process: CTest runs several test programs at once, and a name that is
        // only checked for existence can be taken by two of them before either creates it.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("orv-tests-" + juce::String ((int) ::getpid()) + "-", "", false);
        folder.createDirectory();
        ::setenv ("ORV_REVERB_DATA_DIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override { folder.deleteRecursively(); }

private:
    juce::File folder;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    juce::ScopedJuceInitialiser_GUI juce;
    AssertionsFailTests logger;
    juce::Logger::setCurrentLogger (&logger);
    ::testing::AddGlobalTestEnvironment (new TemporaryDataFolder());

    const auto result = RUN_ALL_TESTS();
    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
