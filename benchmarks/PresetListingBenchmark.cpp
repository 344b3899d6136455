// Listing a presets folder of 20,000 files sorted by name, as the preset list, the menu and
// next/previous do, beside the file system's own unsorted listing of the same folder, timed
// side by side in one run: the counter "sorted_per_unsorted" is the cost of sorting as a ratio.

#include "framework/PluginState.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace
{
constexpr int numPresets = 20000;

enum class Names
{
    shortNames,
    longNames
};

/** Names as people give them: a few words, mixed case, numbers; the long ones share a long
    beginning, as the presets of one pack do, so that comparisons have far to go. */
juce::String presetName (Names names, juce::Random& random)
{
    static const char* const words[] = { "Hall", "room", "Plate", "chamber", "Vocal", "drum", "Ambience", "cathedral" };
    const auto word = [&random] { return juce::String (words[random.nextInt (juce::numElementsInArray (words))]); };

    const juce::String shortName = word() + " " + juce::String (random.nextInt (1000)) + " " + word();

    if (names == Names::shortNames)
        return shortName;

    return "Factory Pack Deluxe Edition - Large Concert " + word() + " with long decay, bright early reflections,"
           " gentle modulation and a wide stereo image for orchestral and cinematic material - " + shortName;
}

/** A folder of empty preset files under the system's temporary folder, removed afterwards. */
class PresetsFolder
{
public:
    explicit PresetsFolder (Names names)
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orv-listing-", "", false))
    {
        folder.createDirectory();
        juce::Random random (names == Names::longNames ? 2 : 1);

        for (int made = 0; made < numPresets;)
        {
            const auto file = folder.getChildFile (presetName (names, random) + ".orv");

            if (! file.exists() && file.create().wasOk())
                ++made;
        }
    }

    ~PresetsFolder() { folder.deleteRecursively(); }

    const juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (PresetsFolder)
};

double secondsFor (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void listPresets (benchmark::State& state)
{
    const PresetsFolder presets ((Names) state.range (0));
    const juce::String pattern ("*.orv");
    double sortedTotal = 0.0, unsortedTotal = 0.0;

    for (auto _ : state)
    {
        juce::Array<juce::File> files;

        unsortedTotal += secondsFor ([&] { files = presets.folder.findChildFiles (juce::File::findFiles, false, pattern); });

        const auto sorted = secondsFor ([&] { tavrine::listFilesAsFileArray (presets.folder, files, pattern, true); });
        sortedTotal += sorted;
        state.SetIterationTime (sorted);

        if (files.size() != numPresets)
            state.SkipWithError ("the listing missed presets");

        benchmark::DoNotOptimize (files.getRawDataPointer());
    }

    const auto iterations = (double) state.iterations();
    state.counters["unsorted_ms"] = unsortedTotal * 1000.0 / iterations;
    state.counters["sorted_per_unsorted"] = sortedTotal / unsortedTotal;
}
} // namespace

// names: 0 short (about 20 characters), 1 long (about 200 characters, sharing their first 180).
// The time shown is the sorted listing's; "unsorted_ms" is findChildFiles on the same folder.
BENCHMARK (listPresets)->Name ("PresetListing")->ArgName ("names")->Arg (0)->Arg (1)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
