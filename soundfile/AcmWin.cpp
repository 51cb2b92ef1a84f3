/*
 * Forwards the bridge's calls to the Windows Audio Compression Manager and turns its result codes
 * into bool or null. A stream wraps one manager handle, and the caller's AcmHeader points to a
 * heap-allocated platform header between preparation and unpreparation. AcmConvert updates that
 * header for each call, and unpreparing needs the stream still open.
 */
#include "soundfile/Acm.h"

#include <new>

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

struct AcmStream {
    HACMSTREAM Handle = nullptr;
};

namespace {

// The platform's header stays at one address from preparation to
// unpreparation; the prepared lengths are restored before unpreparing.
struct PreparedHeader {
    ACMSTREAMHEADER Header;
    DWORD SourceLength;
    DWORD DestinationLength;
};

}  // namespace

void AcmCloseStream(AcmStream* stream) {
    if (!stream)
        return;
    acmStreamClose(stream->Handle, 0);
    delete stream;
}

bool AcmSuggestPcm16(const WAVEFORMATEX* source, WAVEFORMATEX* destination) {
    *destination = WAVEFORMATEX{};
    // The flags below fix only these two fields; channels and rate are the manager's choice.
    destination->wFormatTag = WAVE_FORMAT_PCM;
    destination->wBitsPerSample = 16;
    // The size excludes cbSize, which keeps the zero set above.
    return acmFormatSuggest(nullptr, const_cast<WAVEFORMATEX*>(source), destination, sizeof(PCMWAVEFORMAT),
                            ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_WBITSPERSAMPLE) == MMSYSERR_NOERROR;
}

AcmStreamPtr AcmOpenStream(const WAVEFORMATEX* source, const WAVEFORMATEX* destination) {
    HACMSTREAM handle = nullptr;
    if (acmStreamOpen(&handle, nullptr, const_cast<WAVEFORMATEX*>(source), const_cast<WAVEFORMATEX*>(destination),
                      nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR)
        return nullptr;
    AcmStreamPtr stream(new (std::nothrow) AcmStream);
    // No AcmStreamPtr owns the handle yet, so it has to be closed by hand.
    if (!stream) {
        acmStreamClose(handle, 0);
        return nullptr;
    }
    stream->Handle = handle;
    return stream;
}

bool AcmStreamSize(AcmStream& stream, uint32_t bytes, AcmGiven given, uint32_t* result) {
    DWORD output = 0;
    DWORD flags = given == AcmGiven::Source ? ACM_STREAMSIZEF_SOURCE : ACM_STREAMSIZEF_DESTINATION;
    if (acmStreamSize(stream.Handle, bytes, &output, flags) != MMSYSERR_NOERROR)
        return false;
    *result = output;
    return true;
}

bool AcmPrepareHeader(AcmStream& stream, AcmHeader* header) {
    auto* prepared = new (std::nothrow) PreparedHeader{};
    if (!prepared)
        return false;
    prepared->Header.cbStruct = sizeof(ACMSTREAMHEADER);
    prepared->Header.pbSrc = header->Source;
    prepared->Header.cbSrcLength = header->SourceLength;
    prepared->Header.pbDst = header->Destination;
    prepared->Header.cbDstLength = header->DestinationLength;
    prepared->SourceLength = header->SourceLength;
    prepared->DestinationLength = header->DestinationLength;
    // Prepared is set only on success, so after a failure there is nothing to unprepare.
    if (acmStreamPrepareHeader(stream.Handle, &prepared->Header, 0) != MMSYSERR_NOERROR) {
        delete prepared;
        return false;
    }
    header->Prepared = prepared;
    return true;
}

bool AcmConvert(AcmStream& stream, AcmHeader* header) {
    auto* prepared = static_cast<PreparedHeader*>(header->Prepared);
    // The manager prepared only the original source length, so a call may use less but not more.
    // The destination length stays as prepared; a later change to the caller's field has no
    // effect.
    if (!prepared || header->SourceLength > prepared->SourceLength)
        return false;
    ACMSTREAMHEADER& h = prepared->Header;
    h.cbSrcLength = header->SourceLength;
    h.cbSrcLengthUsed = 0;
    h.cbDstLengthUsed = 0;
    // Only whole source blocks are converted; the used count tells the caller where the remainder
    // begins.
    if (acmStreamConvert(stream.Handle, &h, ACM_STREAMCONVERTF_BLOCKALIGN) != MMSYSERR_NOERROR)
        return false;
    // A stream opened without a callback converts synchronously: the header
    // is done on return, so a header that is not would never become done.
    if (!(h.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE))
        return false;
    header->SourceUsed = h.cbSrcLengthUsed;
    header->DestinationUsed = h.cbDstLengthUsed;
    return true;
}

void AcmUnprepareHeader(AcmStream& stream, AcmHeader* header) {
    auto* prepared = static_cast<PreparedHeader*>(header->Prepared);
    // Makes the call harmless for a header that was never prepared or is already unprepared.
    if (!prepared)
        return;
    // AcmConvert may have left a shorter source length, while the manager expects the lengths it
    // prepared.
    prepared->Header.cbSrcLength = prepared->SourceLength;
    prepared->Header.cbDstLength = prepared->DestinationLength;
    acmStreamUnprepareHeader(stream.Handle, &prepared->Header, 0);
    delete prepared;
    header->Prepared = nullptr;
}
