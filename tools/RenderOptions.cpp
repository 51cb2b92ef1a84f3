/*
 * Turns the command line into RenderOptions and supplies the usage text. Three tables map option
 * names to members of RenderOptions, one each for numbers, switches and paths; --latency is
 * handled apart from them. ParseRenderOptions splits the arguments into names, values and files,
 * asks IsOption about each name and lets SetOption convert and store the value. Once all arguments
 * are read, it checks that they make sense together and then fills in the settings that others
 * imply. An optional that is still empty afterwards means the option was neither given nor
 * implied.
 */
#include "tools/RenderOptions.h"

#include "params/ConvoParams.h"
#include "tools/RenderLatency.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace {

struct Unit {
    const char* Suffix;  // lower case; "" for a bare number
    double Scale;        // to the record's unit
};

// One row per numeric option, read by ParseNumber. Units slots that a row leaves out are
// zero-initialised, so a null Suffix marks an unused slot, while "" is a real entry that accepts a
// bare number.
struct NumberOption {
    const char* Name;
    std::optional<int32_t> RenderOptions::*Field;
    ParamRange Limits;  // in the record's unit
    Unit Units[3];      // the first one gives the range text
    const char* Range;  // shown in messages, in the friendly unit
    bool Whole;         // only whole numbers of the record's unit
    bool Off;           // "off" and "-inf" give Min
};

// The scale takes the typed unit to the record's: "0.5 s" of delay is 0.5 * 10000 = 5000 tenths of
// a ms, and a decay limit of "50ms" is 50 * 0.1 = 5 hundredths of a second. A bare number has the
// same scale as the first unit of its row. The range text is written by hand and has to be kept in
// step with Limits.
const NumberOption kNumberOptions[] = {
    {"dry", &RenderOptions::DryLevel, kLevelRange, {{"db", 10}, {"", 10}}, "-80..20 dB or off", false, true},
    {"wet", &RenderOptions::WetLevel, kLevelRange, {{"db", 10}, {"", 10}}, "-80..20 dB or off", false, true},
    {"width", &RenderOptions::ResponseWidth, kWidthRange, {{"%", 1}, {"", 1}}, "0..100", true, false},
    {"delay",
     &RenderOptions::ResponseDelay,
     kDelayRange,
     {{"ms", 10}, {"", 10}, {"s", 10000}},
     "-500..500 ms",
     false,
     false},
    {"quality", &RenderOptions::Quality, kQualityRange, {{"", 1}}, "1..5", true, false},
    {"decay-limit",
     &RenderOptions::DecayLimit,
     kDecayLimitRange,
     {{"s", 100}, {"", 100}, {"ms", 0.1}},
     "0.01..12 s",
     false,
     false},
    {"low-freq",
     &RenderOptions::LowShelfFreq,
     kLowShelfFreqRange,
     {{"hz", 1}, {"", 1}, {"khz", 1000}},
     "20..15000 Hz",
     false,
     false},
    {"low-gain", &RenderOptions::LowShelfGain, kShelfGainRange, {{"db", 10}, {"", 10}}, "-15..15 dB", false, false},
    {"high-freq",
     &RenderOptions::HighShelfFreq,
     kHighShelfFreqRange,
     {{"hz", 1}, {"", 1}, {"khz", 1000}},
     "20..20000 Hz",
     false,
     false},
    {"high-gain", &RenderOptions::HighShelfGain, kShelfGainRange, {{"db", 10}, {"", 10}}, "-15..15 dB", false, false},
};

struct SwitchOption {
    const char* Name;
    std::optional<int32_t> RenderOptions::*Field;
};

const SwitchOption kSwitchOptions[] = {
    {"envelope", &RenderOptions::ApplyEnvelope},
    {"low-shelf", &RenderOptions::LowShelfOn},
    {"high-shelf", &RenderOptions::HighShelfOn},
    {"package", &RenderOptions::PackageImpulse},
};

// The members are plain strings, so an empty one stands for an option that was not given.
struct PathOption {
    const char* Name;
    std::string RenderOptions::*Field;
};

const PathOption kPathOptions[] = {
    {"impulse", &RenderOptions::Impulse},
    {"dll", &RenderOptions::Dll},
    {"load-preset", &RenderOptions::LoadPreset},
    {"save-preset", &RenderOptions::SavePreset},
};

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, which a plain char can hold.
std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A plain decimal number ("-6", "+2.5", ".5") followed by an optional unit,
// with or without a space; no exponents, hex, inf or nan.
bool SplitNumber(const std::string& text, double* value, std::string* suffix) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    const size_t digitsStart = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    // Digits on both sides of the point are counted together, so "5." and ".5" pass, while "-",
    // "." and an empty text end with 0 and are refused.
    size_t digits = i - digitsStart;
    if (i < text.size() && text[i] == '.') {
        const size_t fraction = ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        digits += i - fraction;
    }
    if (digits == 0)
        return false;
    *value = std::strtod(text.substr(0, i).c_str(), nullptr);
    // Everything after the spaces becomes the suffix, so trailing text is not lost: "6 dB x" gives
    // "db x", and "1e3" gives the number 1 with the suffix "e3". Neither matches a unit, and
    // ParseNumber refuses them.
    while (i < text.size() && text[i] == ' ')
        ++i;
    *suffix = Lower(text.substr(i));
    return true;
}

bool ParseNumber(const NumberOption& option, const std::string& text, int32_t* result, std::string* message) {
    const std::string lower = Lower(text);
    // The words are tried before the number, since SplitNumber finds no digits in them. For an
    // option without Off they fall through and are reported as not valid.
    if (option.Off && (lower == "off" || lower == "-inf")) {
        *result = option.Limits.Min;
        return true;
    }
    double value = 0;
    std::string suffix;
    const Unit* unit = nullptr;
    if (SplitNumber(text, &value, &suffix)) {
        for (const Unit& u : option.Units) {
            // The null test has to come first: comparing a std::string with a null pointer is
            // undefined.
            if (u.Suffix && suffix == u.Suffix)
                unit = &u;
        }
    }
    if (!unit) {
        *message = std::string("--") + option.Name + ": '" + text + "' is not a valid value (" + option.Range + ")";
        return false;
    }
    const double scaled = value * unit->Scale;
    const double rounded = std::round(scaled);
    // The tolerance lets through the tiny errors of floating-point scaling. A width of "50.5" is
    // off by 0.5 and refused; without Whole the value is rounded, so "-6.04 dB" scales to -60.4
    // and is stored as -60.
    if (option.Whole && std::fabs(scaled - rounded) > 1e-9) {
        *message = std::string("--") + option.Name + ": '" + text + "' is not a whole number";
        return false;
    }
    // The range is tested on the double, before the cast, because converting a value that does not
    // fit int32_t is undefined. A number with too many digits becomes infinite and is refused here
    // as well. Rounding comes first, so a decay limit of "0.006 s" scales to 0.6, rounds to 1 and
    // is accepted.
    if (rounded < option.Limits.Min || rounded > option.Limits.Max) {
        *message = std::string("--") + option.Name + ": '" + text + "' is outside " + option.Range;
        return false;
    }
    *result = static_cast<int32_t>(rounded);
    return true;
}

// Accepts on, off, 1 and 0 in any case, and leaves *result alone when the text is none of them.
bool ParseSwitch(const char* name, const std::string& text, int32_t* result, std::string* message) {
    const std::string lower = Lower(text);
    if (lower == "on" || lower == "1") {
        *result = 1;
    } else if (lower == "off" || lower == "0") {
        *result = 0;
    } else {
        *message = std::string("--") + name + ": '" + text + "' is neither on nor off";
        return false;
    }
    return true;
}

// Has to know the same names as SetOption: a name accepted only here would make SetOption return
// false with no message set. It is asked before a value is fetched, so an unknown name at the end
// of the line is reported as unknown and not as lacking a value.
bool IsOption(const std::string& name) {
    for (const NumberOption& option : kNumberOptions) {
        if (name == option.Name)
            return true;
    }
    for (const SwitchOption& option : kSwitchOptions) {
        if (name == option.Name)
            return true;
    }
    for (const PathOption& option : kPathOptions) {
        if (name == option.Name)
            return true;
    }
    return name == "latency";
}

// Sets one option from its name and value; false with *message when the value
// is wrong.
bool SetOption(const std::string& name, const std::string& value, RenderOptions* options, std::string* message) {
    for (const NumberOption& option : kNumberOptions) {
        if (name != option.Name)
            continue;
        // Parsing into a local keeps the optional as it was when the value is refused; it is
        // assigned only after success.
        int32_t v = 0;
        if (!ParseNumber(option, value, &v, message))
            return false;
        options->*option.Field = v;
        return true;
    }
    for (const SwitchOption& option : kSwitchOptions) {
        if (name != option.Name)
            continue;
        int32_t v = 0;
        if (!ParseSwitch(option.Name, value, &v, message))
            return false;
        options->*option.Field = v;
        return true;
    }
    for (const PathOption& option : kPathOptions) {
        if (name != option.Name)
            continue;
        // An empty path could not be told from an option that was not given, since the later
        // checks go by empty().
        if (value.empty()) {
            *message = "--" + name + ": the path is empty";
            return false;
        }
        options->*option.Field = value;
        return true;
    }
    if (name == "latency")
        return ParseLatencyOption(value, &options->Latency, message);
    // ParseRenderOptions does not get here, as it turns unknown names away through IsOption.
    return false;
}

}  // namespace

bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions* options, std::string* message) {
    *options = RenderOptions();
    // Help is looked for in a pass of its own, so it wins over mistakes elsewhere on the line, and
    // even where it stands in a value's place, as in "--impulse -h". The pass stops at "--", after
    // which "-h" can be a file name.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            options->Help = true;
            return true;
        }
    }
    // Counts the file names: the first is the input, the second the output, and a third is an
    // error. A single "-" is too short for either option test below and so counts as a file name.
    int files = 0;
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!onlyFiles && arg == "--") {
            onlyFiles = true;
        } else if (!onlyFiles && arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            std::string name = arg.substr(2);
            std::string value;
            // Only the first equals sign separates, so a value may contain more:
            // "--impulse=a=b.wav" gives the path "a=b.wav".
            const size_t equals = name.find('=');
            if (equals != std::string::npos) {
                value = name.substr(equals + 1);
                name.resize(equals);
            }
            if (!IsOption(name)) {
                *message = "unknown option '--" + name + "'";
                return false;
            }
            // The position of the sign decides, not whether value is empty: "--impulse=" has a
            // value, the empty one, and must not take the next argument instead. SetOption then
            // refuses it.
            if (equals != std::string::npos) {
            } else if (i + 1 < argc) {
                // The next argument is taken whatever it looks like, so "--dry -6" works although
                // -6 starts like an option. Advancing i keeps the loop from reading it again.
                value = argv[++i];
            } else {
                *message = "--" + name + " needs a value";
                return false;
            }
            // A repeated option overwrites the earlier value, so the last one counts.
            if (!SetOption(name, value, options, message))
                return false;
        } else if (!onlyFiles && arg.size() > 1 && arg[0] == '-') {
            *message = "unknown option '" + arg + "'";
            return false;
        } else if (files < 2) {
            (files++ == 0 ? options->Input : options->Output) = arg;
        } else {
            *message = "too many file names ('" + arg + "')";
            return false;
        }
    }
    // --save-preset alone writes the preset and renders nothing.
    if (files < 2 && !(files == 0 && !options->SavePreset.empty())) {
        *message = files == 0 ? "an input and an output file are needed" : "an output file is needed";
        return false;
    }
    // A loaded preset can bring its own impulse, so either of the two options is enough here.
    if (options->Impulse.empty() && options->LoadPreset.empty()) {
        *message = "--impulse is needed";
        return false;
    }
    // value_or(0) treats "--package off" like no --package at all.
    if (options->PackageImpulse.value_or(0) != 0 && options->SavePreset.empty()) {
        *message = "--package on needs --save-preset: only a saved preset holds the packaged impulse";
        return false;
    }
    // Offline, the best quality costs little; a loaded preset keeps its own.
    if (!options->Quality && options->LoadPreset.empty())
        options->Quality = kRenderDefaultQuality;
    // A decay limit or a shelf setting means to use it, unless its switch was
    // given explicitly.
    if (options->DecayLimit && !options->ApplyEnvelope)
        options->ApplyEnvelope = 1;
    // As this runs after the loop, the order of the options does not matter: "--low-shelf off"
    // keeps the shelf off whether it stands before or after "--low-gain 3". Only an empty switch
    // is filled in.
    if ((options->LowShelfFreq || options->LowShelfGain) && !options->LowShelfOn)
        options->LowShelfOn = 1;
    if ((options->HighShelfFreq || options->HighShelfGain) && !options->HighShelfOn)
        options->HighShelfOn = 1;
    return true;
}

// Ranges, units and defaults are typed out in the text and not taken from the tables, so a change
// to kNumberOptions or to kRenderDefaultQuality has to be made here too.
std::string RenderUsage(const char* program, bool withDll) {
    std::string text = std::string("usage: ") + program +
                       " [options] --impulse IMPULSE INPUT.wav OUTPUT.wav\n"
                       "       " +
                       program +
                       " [options] --impulse IMPULSE --save-preset FILE\n"
                       "Convolves INPUT with IMPULSE (a .wvi impulse file or a WAVE file) and writes OUTPUT\n"
                       "in the input's format, the input's length plus the reverberation tail (and the\n"
                       "delay). INPUT is a WAVE, RF64 or BW64 file of 8-, 16-, 24- or 32-bit PCM or\n"
                       "32-bit float, plain or extensible, mono or stereo, any rate; an output beyond\n"
                       "4 GB is written as RF64. \"-\" reads or writes a WAVE stream on a pipe. An impulse\n"
                       "at another rate is resampled to the processing rate (9-tap windowed sinc, with no\n"
                       "low-pass filter: an impulse at a higher rate folds what lies above the new rate's\n"
                       "half back into the band). Options (defaults in brackets):\n"
                       "  --impulse FILE      the impulse response\n"
                       "  --dry DB            dry level, -80..20 dB or off [off]\n"
                       "  --wet DB            wet level, -80..20 dB or off [0]\n"
                       "                      levels at -80 dB and below are silence (off)\n"
                       "  --width N           response width: 0 mono (L = R = wl + wr), 50 as recorded,\n"
                       "                      100 inverted (L = wl - wr, R = wr - wl) [50]\n"
                       "  --delay MS          response delay, -500..500 ms; negative delays the dry signal [0]\n"
                       "  --quality N         1..5, lower is faster [5]: 5 the whole impulse at the full\n"
                       "                      rate; 4 the impulse cut to about half its length; 3 half\n"
                       "                      the processing rate (the wet signal takes every other frame\n"
                       "                      without a filter: tones above a quarter of the rate fold\n"
                       "                      back as images) and the impulse cut to about half; 2 half\n"
                       "                      the rate, the impulse cut to about a quarter; 1 as 2 with\n"
                       "                      one mono wet signal\n"
                       "  --envelope on|off   shape the impulse with its envelope and limit its decay [off]\n"
                       "  --decay-limit S     decay limit, 0.01..12 s; turns the envelope on [1.4]\n"
                       "  --low-shelf on|off  low shelving filter on the reverb [off]\n"
                       "  --low-freq HZ       its frequency, 20..15000 Hz; turns it on [50]\n"
                       "  --low-gain DB       its gain, -15..15 dB; turns it on [0]; the low band moves\n"
                       "                      by half this value, and -15 dB removes it\n"
                       "  --high-shelf on|off high shelving filter on the reverb [off]\n"
                       "  --high-freq HZ      its frequency, 20..20000 Hz; turns it on [5000]\n"
                       "  --high-gain DB      its gain, -15..15 dB; turns it on [0]\n"
                       "  --load-preset FILE  start from a saved preset (--impulse is then optional; the\n"
                       "                      preset's quality stays unless --quality is given)\n"
                       "  --save-preset FILE  save the settings as a preset after the other options, with\n"
                       "                      the impulse's absolute path; without files nothing is rendered\n"
                       "  --package on|off    package the impulse (a WAVE file) into the saved preset [off]\n"
                       "  --latency MODE      block, low (64 frames) or zero; the output file is the same [block]\n";
    if (withDll) {
        text += "  --dll PATH          load Halvora from this korventa.dll instead of the registered one\n";
    }
    text +=
        "  -h, --help          this text\n"
        "Exit status: 0 done, 1 failed (nothing written, an earlier OUTPUT is kept),\n"
        "2 bad command line, 3 impulse not found: nothing written, unless --dry gives a\n"
        "level, which renders the dry signal alone.\n";
    return text;
}
