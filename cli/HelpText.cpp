/*
 * Holds the command's usage text as one raw string literal, covering the sources, output, what to
 * write, the stem, MIDI and batch options, the exit status and some examples. The ranges and
 * defaults it states match the checks in Options.cpp and Options.h, for example --note 0 to 127,
 * --rate 8000 to 192000, --velocity above 0 and at most 1, and --jobs 1 to kMaxJobs (64). When an
 * option's name, range or default changes there, this text has to be changed to match, and the
 * reverse also holds. Nothing in it is computed; the text is returned exactly as written.
 */
#include "HelpText.h"

namespace ostrel::cli
{

// Returns a view of a string literal, which has static storage duration, so the view stays valid
// for the whole program and callers may keep it.
std::string_view helpText()
{
    // Inside R"( ... )" quotes and backslashes are literal, and every leading space appears in the
    // output, so the lines are written flush left; the text ends with a newline before the closing
    // delimiter, and it must never contain )" itself, or the literal would end early.
    return R"(gravlox-render: render Gravlox sounds to WAV stems and patterns to MIDI files,
without a DAW.

Usage:
  gravlox-render --list-presets
  gravlox-render --preset <number|name> --out <folder> [what] [options]
  gravlox-render --state <file> --out <folder> [what] [options]
  gravlox-render --all-presets --out <folder> [what] [options] [--jobs <n>]
  gravlox-render --help

Sources:
  --list-presets         Print the 140 factory presets, one per line: number, category
                         and name, separated by tabs. Then, when there are any, the
                         user presets saved from the editor, after a line "User", one
                         name per line; one that cannot be read is followed by a tab
                         and "unavailable: " with the reason.
  --preset <number|name> One preset: a factory preset's number from --list-presets
                         (1 to 140) or its exact name, e.g. --preset 'Clean 01', or
                         the name of a user preset. Factory names are looked up first.
                         User presets live in $XDG_DATA_HOME/Gravlox/Presets
                         (~/.local/share/Gravlox/Presets when XDG_DATA_HOME is unset).
  --state <file>         A saved state: the plug-in's JSON document, as the
                         standalone application's "Save current state..." writes it.
  --all-presets          Every factory preset, each into its own folder named by number
                         and name inside the output folder ("001 Clean 01", ...).
                         User presets are not included.

Output:
  --out <folder>         Where the files go; created with any missing parents.
  --overwrite            Replace files that exist already. Without it nothing is ever
                         replaced: the command stops with a message before rendering.
                         Runs replacing the same files take turns: each set of files
                         is replaced whole (a run that waited says so).

What to write (default --stems):
  --stems                One hit as four phase-aligned stereo WAV stems:
                           gravlox-main-32f.wav, gravlox-clean-sub-32f.wav,
                           gravlox-character-32f.wav, gravlox-transient-32f.wav
                         ("-24bit.wav" instead of "-32f.wav" with --encoding 24bit).
  --midi                 The patch's 64-step pattern as a standard MIDI file,
                         gravlox-pattern.mid (one pass, every active step).
                         Give --stems as well to get both.

Stem options (with --stems):
  --note <0..127>        MIDI note of the hit. Default 36 (C1).
  --velocity <v>         Velocity above 0, at most 1. Default 1.
  --accent <on|off>      Accented hit (louder, brighter). Default on.
  --rate <hertz>         Sample rate, 8000 to 192000. Default 48000.
  --duration <seconds>   Length of the render, above 0, at most 30. Default: from the
                         patch's Length setting, 0.25 s at its shortest to 12 s at its
                         longest. The hit starts after the engine's latency (1 ms plus
                         23 samples); its start is not trimmed. The files end 10 ms
                         after the last sample above -120 dBFS in any of the four
                         stems (all four the same length, sample-aligned); a silent
                         render keeps 10 ms.
  --quality <q>          Oversampling of the character chain: preview (x2),
                         standard (x4) or ultra (x8). Default ultra.
  --encoding <e>         float (32-bit float) or 24bit (24-bit PCM, no dither).
                         Default float.

MIDI options (with --midi):
  --tempo <bpm>          Tempo written into the file, 20 to 400. Default 120.

Batch options (with --all-presets):
  --jobs <n>             Presets rendered at the same time, 1 to 64. Default: one per
                         processor. The files do not depend on it.

Both "--option value" and "--option=value" work. The paths of the written files go
to standard output; progress and errors go to standard error.

Exit status: 0 on success, 1 when rendering or writing fails (an unknown preset, an
unreadable or invalid state file, a folder that cannot be created, a file that exists),
2 on a usage error (an unknown or out-of-range option).

Examples:
  gravlox-render --preset 'Trap 03' --out stems
  gravlox-render --state my-808.json --out export --encoding 24bit --rate 44100
  gravlox-render --preset 12 --out pattern --midi --tempo 140
  gravlox-render --all-presets --out sample-pack
)";
}

} // namespace ostrel::cli
