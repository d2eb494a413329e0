#pragma once

// The members that the handlers of the trial window Form1 and the stimulus window Form2 share, in
// one place. The window classes inherit them, so handlers read them by these names.
//
// Every number member is a 16-bit signed integer, as the file formats expect, except the clocks
// and counters that grow within one trial (the drawing clock idle, snap_count, no_views and
// Form2's idle): those are 64-bit so that they never wrap in a trial. Flags hold -1 for yes and 0
// for no, except Old_subject (1 for a resume); each handler keeps its own test of each flag.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tavrin::experiment {

inline constexpr std::int16_t kTrue = -1;
inline constexpr std::int16_t kFalse = 0;

// A trial order: entries 0 to 100. Entries that nothing has written hold 0.
inline constexpr int kOrderEntries = 101;
using TrialOrder = std::array<std::int16_t, kOrderEntries>;

struct TrialWindowState {
    // Public members of Form1, in the order of their declaration.
    std::string FileName1;           // FileName + snapshot number + ".tvr"
    std::optional<double> mytime;    // draw time (s) at which the last view began; empty at start
    std::int16_t ImageCount = 0;     // position in stim_order
    std::int16_t FormCount = 0;      // position in form_order
    std::string ImageName;           // ".\images\stim<N>.bmp"
    std::string FileName;            // trial folder, ending in "\"; "" from the load
    std::string DirName;             // "sub_" + subject text
    std::int16_t stroke_save = 0;    // -1: a snapshot at every pen lift
    std::int16_t stim_count = 0;     // number of stimuli - 1; -1: none
    std::int16_t form_no = 0;        // number of forms - 1; -1: none
    std::int64_t no_views = 0;       // views used in the current trial
    std::int16_t c_time = 0;         // -1: timed views
    std::int64_t idle = 0;           // drawing clock: whole 100 ms periods since open_trial
    std::int16_t Old_subject = 0;    // 1: resume from data.txt

    // Private members of Form1.
    TrialOrder stim_order{};
    TrialOrder form_order{};
    std::int64_t snap_count = 0;     // number of the next snapshot of the trial
};

struct StimulusWindowState {
    std::int64_t idle = 0;           // view clock: 100 ms periods since the timed view began
    std::int16_t s_time = 0;         // length of a timed view in 100 ms ticks
};

// The deciding position: ImageCount (highest index stim_count) when stim_count >= form_no, else
// FormCount (highest index form_no).
inline bool stimulusDecides(const TrialWindowState& s) { return s.stim_count >= s.form_no; }

}  // namespace tavrin::experiment
