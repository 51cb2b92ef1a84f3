// Writes the bundle's Turtle files from the port table:
//   kvlv2ttl <bundle folder> <binary file name>
#include "lv2/ControlPorts.h"
#include "lv2/PluginPorts.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace {

// Returns null for a port without a unit, and the caller then writes no unit at all. The names
// rely on the units prefix in kPrefixes.
const char* UnitUri(PortUnit unit) {
    switch (unit) {
    case PortUnit::Decibels:
        return "units:db";
    case PortUnit::Percent:
        return "units:pc";
    case PortUnit::Milliseconds:
        return "units:ms";
    case PortUnit::Seconds:
        return "units:s";
    case PortUnit::Hertz:
        return "units:hz";
    case PortUnit::None:
        break;
    }
    return nullptr;
}

// A Turtle decimal with as many places as the port's steps need.
std::string Decimal(const ControlPortSpec& spec, int32_t record) {
    // A Scale of 100 turns the record 250 into 2.50, a Scale of 10 turns -35 into -3.5, and a
    // Scale of 1 turns 4 into 4.0.
    const int places = spec.Scale >= 100 ? 2 : 1;
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", places, double(record) / spec.Scale);
    return text;
}

// Indexed by value minus one, so an enumeration port must keep its range within 1 to 5; a wider
// range needs more labels here.
const char* const kQualityLabels[] = {"Fastest", "Fast", "Balanced", "Fine", "Best"};

// Writes one bracketed port and no separator after it, which is left to the caller.
void WriteControlPort(std::ostream& out, const ControlPortSpec& spec, uint32_t index) {
    // The defaults come from the first built-in preset, read through the port's member pointer, so
    // changing that preset changes the defaults that hosts see.
    const ConvoParams& defaults = kBuiltInPresets[0].Params;
    out << "    [\n        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << index << " ;\n"
        << "        lv2:symbol \"" << spec.Symbol << "\" ;\n"
        << "        lv2:name \"" << spec.Name << "\" ;\n"
        << "        lv2:default " << Decimal(spec, defaults.*spec.Field) << " ;\n"
        << "        lv2:minimum " << Decimal(spec, spec.Range.Min) << " ;\n"
        << "        lv2:maximum " << Decimal(spec, spec.Range.Max);
    // The maximum above ends without a semicolon. Each optional property from here on writes its
    // own leading one, so any combination of them stays valid Turtle.
    if (const char* unit = UnitUri(spec.Unit))
        out << " ;\n        units:unit " << unit;
    if (spec.Kind == PortKind::Toggle)
        out << " ;\n        lv2:portProperty lv2:toggled";
    if (spec.Kind == PortKind::Enumeration) {
        out << " ;\n        lv2:portProperty lv2:integer , lv2:enumeration";
        for (int32_t v = spec.Range.Min; v <= spec.Range.Max; ++v) {
            // The label carries the number as well as the word: value 1 reads "1 Fastest" and
            // value 5 reads "5 Best".
            out << " ;\n        lv2:scalePoint [ rdfs:label \"" << v << " " << kQualityLabels[v - 1]
                << "\" ; rdf:value " << Decimal(spec, v) << " ]";
        }
    }
    if (spec.Logarithmic)
        out << " ;\n        lv2:portProperty pprops:logarithmic";
    // The lowest value stands for off on such a port, so its label is tied to Range.Min.
    if (spec.OffLabel) {
        out << " ;\n        lv2:scalePoint [ rdfs:label \"" << spec.OffLabel << "\" ; rdf:value "
            << Decimal(spec, spec.Range.Min) << " ]";
    }
    out << "\n    ]";
}

// The indices written here come from PluginPorts. For two channels the inputs are 0 and 1, the
// outputs 2 and 3, and the controls start at 4; for one channel they are 0, 1 and 2. The ports
// must be written in a single list, with a comma after each but the last.
void WritePlugin(std::ostream& out, const char* uri, const char* name, uint32_t channels) {
    const PluginPorts ports{channels};
    out << "<" << uri << ">\n"
        << "    a lv2:Plugin , lv2:ReverbPlugin ;\n"
        << "    doap:name \"" << name << "\" ;\n"
        << "    doap:license <http://usefulinc.com/doap/licenses/unknown> ;\n"
        << "    lv2:project <" KV_LV2_URI "> ;\n"
        << "    lv2:requiredFeature urid:map ;\n"
        << "    lv2:optionalFeature work:schedule , state:mapPath , log:log ;\n"
        << "    lv2:extensionData work:interface , state:interface ;\n"
        << "    patch:writable <" KV_LV2_IMPULSE_URI "> ;\n"
        << "    lv2:port\n";
    const char* const sides[2][2] = {{"l", "left"}, {"r", "right"}};
    // The first pass writes the inputs and the second the outputs. Stereo symbols are in_l, in_r,
    // out_l and out_r; mono has plain in and out.
    for (int output = 0; output < 2; ++output) {
        for (uint32_t c = 0; c < channels; ++c) {
            const std::string symbol =
                std::string(output ? "out" : "in") + (channels == 2 ? std::string("_") + sides[c][0] : "");
            const std::string label =
                std::string(output ? "Output" : "Input") + (channels == 2 ? std::string(" ") + sides[c][1] : "");
            out << "    [\n        a lv2:AudioPort , " << (output ? "lv2:OutputPort" : "lv2:InputPort") << " ;\n"
                << "        lv2:index " << (output ? ports.Output(c) : ports.Input(c)) << " ;\n"
                << "        lv2:symbol \"" << symbol << "\" ;\n"
                << "        lv2:name \"" << label << "\"\n    ] ,\n";
        }
    }
    for (size_t i = 0; i < kControlPortCount; ++i) {
        WriteControlPort(out, kControlPorts[i], ports.FirstControl() + static_cast<uint32_t>(i));
        // The comma is right even after the last control, because the latency port follows.
        out << " ,\n";
    }
    // The latency port and the two atom ports close the list, and the full stop after the last one
    // ends the plug-in's statement. A port added after them must take over that full stop.
    out << "    [\n        a lv2:OutputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << ports.Latency() << " ;\n"
        << "        lv2:symbol \"latency\" ;\n        lv2:name \"Latency\" ;\n"
        << "        lv2:designation lv2:latency ;\n"
        << "        lv2:portProperty lv2:reportsLatency , lv2:integer ;\n"
        << "        lv2:minimum 0 ;\n        lv2:maximum 2097152 ;\n"
        << "        units:unit units:frame\n    ] ,\n"
        << "    [\n        a lv2:InputPort , atom:AtomPort ;\n"
        << "        atom:bufferType atom:Sequence ;\n        atom:supports patch:Message ;\n"
        << "        lv2:designation lv2:control ;\n        lv2:portProperty lv2:connectionOptional ;\n"
        << "        lv2:index " << ports.Control() << " ;\n"
        << "        lv2:symbol \"control\" ;\n        lv2:name \"Control\"\n    ] ,\n"
        << "    [\n        a lv2:OutputPort , atom:AtomPort ;\n"
        << "        atom:bufferType atom:Sequence ;\n        atom:supports patch:Message ;\n"
        << "        lv2:designation lv2:control ;\n        lv2:portProperty lv2:connectionOptional ;\n"
        << "        lv2:index " << ports.Notify() << " ;\n"
        << "        lv2:symbol \"notify\" ;\n        lv2:name \"Notify\"\n    ] .\n\n";
}

// Each prefix used by the writers in korventa.ttl has to be declared here, or a Turtle parser
// rejects the whole file. The manifest declares its own two.
const char* const kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix log: <http://lv2plug.in/ns/ext/log#> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n\n";

// Both variants go into one file, after the project and the impulse parameter that each of them
// refers to.
std::string Description() {
    std::ostringstream out;
    out << kPrefixes << "<" KV_LV2_URI ">\n    a doap:Project ;\n    doap:name \"korventa\" .\n\n"
        << "<" KV_LV2_IMPULSE_URI ">\n    a lv2:Parameter ;\n    rdfs:label \"Impulse\" ;\n"
        << "    rdfs:comment \"The impulse response, a WAVE file.\" ;\n    rdfs:range atom:Path .\n\n";
    WritePlugin(out, KV_LV2_STEREO_URI, "Halvora", 2);
    WritePlugin(out, KV_LV2_MONO_URI, "Halvora Mono", 1);
    return out.str();
}

// Only what a host needs to find the plug-ins: the binary, relative to the bundle, and the file
// with the full description. That file name must stay the same as the one main writes.
std::string Manifest(const std::string& binary) {
    std::ostringstream out;
    out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
        << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n";
    for (const char* uri : {KV_LV2_STEREO_URI, KV_LV2_MONO_URI}) {
        out << "<" << uri << ">\n    a lv2:Plugin ;\n    lv2:binary <" << binary << "> ;\n"
            << "    rdfs:seeAlso <korventa.ttl> .\n\n";
    }
    return out.str();
}

// Binary mode keeps the line breaks as they are on every platform.
bool WriteFile(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The file is closed first, even after a short write, and a failed close counts as a failure,
    // since buffered data may reach the disk only then.
    return std::fclose(file) == 0 && written;
}

}  // namespace

// Returns 2 for a wrong call, 1 when a file can't be written and 0 on success. The manifest comes
// second and is not attempted when the description fails, though an older manifest stays in place.
// The folder must already exist.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kvlv2ttl <bundle folder> <binary file name>\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!WriteFile(folder + "/korventa.ttl", Description()) ||
        !WriteFile(folder + "/manifest.ttl", Manifest(argv[2]))) {
        std::fprintf(stderr, "kvlv2ttl: cannot write the Turtle files in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
