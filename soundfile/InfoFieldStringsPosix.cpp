// Where there is no module string table, the summary field strings come from
// here; they are the same texts as resources/InfoFieldStrings.rc.
#include <algorithm>
#include <cstring>

#include "soundfile/InfoFieldTable.h"

namespace {

// Three strings per field, in slot order: entry 3k is the id, 3k + 1 the name and 3k + 2 the
// description. INAM is slot 14, so its strings sit at 42 to 44 and answer to ids 7042 to 7044. The
// order must match the slot numbers, with DISP last at slot 23. Adjacent literals join into one
// entry, as in the ICMT description, so a lost comma shifts all later strings and leaves a null
// pointer at the end, which the compiler accepts.
const char* const kFieldStrings[kInfoFieldCount * 3] = {
    "IARL",
    "Archival Location",
    "Where the subject of the file is archived, for example Studio B tape library, Oslo.",
    "IART",
    "Artist",
    "The original artist of the subject of the file, for example Nordic Chamber Ensemble.",
    "ICMS",
    "Commissioned",
    "The person or organisation that commissioned the subject of the file, for example Aurora Film Productions.",
    "ICMT",
    "Comments",
    "General comments about the file or its subject, for example Recorded with two omni microphones, 4 m from the "
    "source.",
    "ICOP",
    "Copyright",
    "The copyright holder and year of the file, for example Copyright 2023 Nordlys Sound. All rights reserved.",
    "ICRD",
    "Creation date",
    "The date the subject of the file was created, written year-month-day, for example 2023-06-14.",
    "ICRP",
    "Cropped",
    "Whether and how the subject has been cropped, for example Tail cut after 4 seconds.",
    "IDIM",
    "Dimensions",
    "The size of the original subject, for example Hall of 32 m by 18 m, 14 m high.",
    "IDPI",
    "Dots Per Inch",
    "The dots per inch at which an image in the file was scanned or is meant to be shown, for example 300.",
    "IENG",
    "Engineer",
    "The engineer who worked on the file, several names separated by semicolons, for example Hansen, Per; Lind, Eva.",
    "IGNR",
    "Genre",
    "The genre of the subject, for example Concert hall or Plate reverb.",
    "IKEY",
    "Keywords",
    "Keywords that describe the file or its subject, separated by semicolons, for example Church; Stone; Long decay.",
    "ILGT",
    "Lightness",
    "Changes made to the lightness of an image in the file, for example Brightened by 10 percent.",
    "IMED",
    "Medium",
    "The medium on which the subject was first recorded, for example DAT tape or Hard disk recorder.",
    "INAM",
    "Name/Title",
    "The title of the subject of the file, for example Cathedral of St. Olav, main nave.",
    "IPLT",
    "Palette Setting",
    "The number of colours requested when an image in the file was digitised, for example 256.",
    "IPRD",
    "Product",
    "The product the file was made for, for example Nordlys Rooms Collection, volume 2.",
    "ISBJ",
    "Subject",
    "What the file is about, for example Impulse response of a large stone church.",
    "ISFT",
    "Software",
    "The software package used to create the file, for example Korventa 1.0.",
    "ISHP",
    "Sharpness",
    "Changes made to the sharpness of an image in the file, for example Sharpened once.",
    "ISRC",
    "Source",
    "The person or organisation that supplied the subject of the file, for example Conservatory of Music, Bergen.",
    "ISRF",
    "Source Form",
    "The original form of the digitised material, for example Sweep recording or Starter pistol.",
    "ITCH",
    "Technician",
    "The technician who digitised the subject of the file, for example Berg, Anna.",
    "DISP",
    "Sound Scheme Title",
    "The title shown for the file in lists and sound schemes, for example Large Cathedral.",
};

}  // namespace

// Looks the string up by its distance from the base id and copies as much as fits. The capacity
// must be at least 1, because the first byte is written unconditionally and capacity - 1 is
// computed unsigned.
void LoadInfoFieldString(uint32_t id, char* buffer, uint32_t capacity) {
    buffer[0] = 0;
    // Valid ids run from 7000 to 7071. The lower bound also keeps the unsigned subtraction below
    // from wrapping; an id outside the range leaves the buffer empty.
    if (id < kInfoFieldStringBase || id >= kInfoFieldStringBase + kInfoFieldCount * 3)
        return;
    const char* text = kFieldStrings[id - kInfoFieldStringBase];
    // A capacity of 5 takes a four-letter id whole, with its zero at index 4; a name longer than
    // 29 characters would lose its end in the table's 30-byte field.
    const size_t n = std::min<size_t>(std::strlen(text), capacity - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}
