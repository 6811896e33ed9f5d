// What opening a disc found and refused, and the tracks' sectors it names.
#include "words/words.h"

#include "engine/dialog_texts.h"  // the texts the command line shares with the dialog
#include "disc/repair_rules.h"

#include <cstdio>

namespace {

// How messages name a track: nothing for the one track of a bare image.
std::string Prefix(int track)
{
    // Track 0 stands for the only track of a bare image; other numbers are shown with TrackName,
    // so 2 gives "track 02: ".
    return track != 0 ? TrackName(track) + ": " : std::string();
}

// Continues a sentence after a semicolon, hence the small letter at its start, and brings the full
// stops, so nothing may be added after it.
const char TEXT_FORCE_HINT[] = "examined as laid out. --first-address forces a base.";

} // namespace

std::string DiscNoteText(const DiscNote &note)
{
    // Worked out before the switch because several kinds quote it; the kinds about missing headers
    // and shared sectors do not use it. An address of 150 is shown as 00:02:00.
    const std::string from = FormatMsf(static_cast<uint32_t>(note.address));
    switch (note.kind) {
    case DiscNoteKind::REBASED:
        return Prefix(note.track) + "its sectors carry addresses from " + from + " on; examined with that base";
    case DiscNoteKind::IMPOSSIBLE_BASE:
        return Prefix(note.track) + "its sectors carry addresses from " + from +
               " on, which its layout cannot give it; " + TEXT_FORCE_HINT;
    case DiscNoteKind::NO_HEADERS:
        return Prefix(note.track) + "none of its first " + Sectors(note.samples) + " has a sector header; " +
               TEXT_FORCE_HINT;
    case DiscNoteKind::CONTRADICTED:
        // With agreeing 12 and samples 16 it reads "12 of 16 of its first headers". These headers
        // agree with each other on a first address, and it is the layout they contradict.
        return Prefix(note.track) + "its sectors' headers disagree with its layout (" + std::to_string(note.agreeing) +
               " of " + std::to_string(note.samples) + " of its first headers put its first sector at " + from +
               "); " + TEXT_FORCE_HINT;
    case DiscNoteKind::SHARED_SECTORS:
        return Prefix(note.track) + "shares sectors with an earlier track of this file (the cue sheet names the file "
                                    "more than once); they are examined once, with that track";
    case DiscNoteKind::DUPLICATE_TRACK:
        return Prefix(note.track) + "holds only sectors an earlier track of this file holds (the cue sheet names the "
                                    "file more than once); they are examined once, with that track";
    }
    return "";
}

// access matters only for OPEN_FAILED, where the image itself was refused. A cue sheet is reported
// as opened for shared reading whatever access was asked for the disc.
std::string DiscRefusalText(const DiscOpening &o, FileAccess access)
{
    switch (o.refusal) {
    case DiscRefusal::NONE: return "";
    case DiscRefusal::CUE_SHEET:
        // The sheet itself could not be opened: say why, as for an image.
        return o.cue.open != OPEN_OK ? OpenFailureText(o.cue.open, FILE_READ_SHARED) : CueRefusalText(o.cue);
    case DiscRefusal::OPEN_FAILED: return OpenFailureText(o.open, access);
    case DiscRefusal::READ_ERROR: return ReadErrorText(150);
    case DiscRefusal::NOT_IMAGE: return ForeignImageText(o.foreign);
    case DiscRefusal::ADDRESS_FOR_TRACKS:
        // A plain N does not say which of several tracks it is for, so the message asks for the
        // TRACK=N form of the option that was given.
        return "this cue sheet has " + std::to_string(o.tracks) + " examined tracks: name the track, " + o.option +
               " TRACK=N";
    case DiscRefusal::NO_SUCH_TRACK:
        // For the option "--from" and track 3 it reads "--from 3=...: the image has no examined
        // track 03". The dots stand for the address, which plays no part in this refusal.
        return std::string(o.option) + " " + std::to_string(o.track) + "=...: the image has no examined " +
               TrackName(o.track);
    case DiscRefusal::BASE_OUT_OF_RANGE:
        return Prefix(o.track) + "--first-address " + std::to_string(o.address) +
               " would put the file's first sector before address 0 or its end past the last address a header can "
               "hold";
    }
    return "";
}

std::string ForeignImageText(ForeignImage kind)
{
    switch (kind) {
    // An unrecognised kind goes on to the general text at the end, so unlike the other functions
    // here this one has an answer for each value.
    case ForeignImage::UNKNOWN: break;
    case ForeignImage::ISO_2048: return "a 2048-byte-sector ISO image: it holds no error codes to check";
    case ForeignImage::SECTORS_2336: return "2336-byte sectors: no sync or header to check";
    case ForeignImage::XA_STREAM:
        return "an XA stream copied off a disc (audio or video sectors without sync, header or codes): give the "
               "disc's image (.bin/.cue) that holds it";
    case ForeignImage::SECTORS_2448: return "2448-byte sectors: 2352 with 96 bytes of subchannel";
    case ForeignImage::AUDIO_ONLY: return "audio only: no data sectors";
    case ForeignImage::AUDIO_FIRST:
        return "it begins with audio (its data track comes later): scan its cue sheet, which says where the data "
               "track starts";
    case ForeignImage::CHD: return "a CHD (compressed) image: extract it to .bin/.cue first (chdman extractcd)";
    case ForeignImage::ECM: return "an ECM (compressed) image: unpack it to .bin first (unecm)";
    case ForeignImage::NERO: return "a Nero image (.nrg): convert it to .bin/.cue first";
    case ForeignImage::CDRDAO_TOC: return "a cdrdao .toc sheet: give the .bin it names, or a cue sheet of it";
    case ForeignImage::DRAVONIS_BACKUP: return "a Dravonis backup, not an image: restore IMAGE BACKUP puts its sectors back";
    }
    return TEXT_NOT_RAW_MODE2;
}

std::string FinishText(FinishResult result)
{
    switch (result) {
    // Success gives the empty text, so a result with words in it means the command did not end
    // well.
    case FinishResult::OK: break;
    case FinishResult::FLUSH_FAILED:
        return "Error writing file: flushing or closing the image failed; the sectors written may not have reached "
               "the disk.";
    // An open file stays the same file when its path is renamed or moved over, so the writes went
    // to the old one. The message has to say so, since opening the path again would show a file
    // without the changes.
    case FinishResult::REPLACED:
        return "the file was replaced (renamed or moved over) during the command: the sectors were written to the "
               "file it named before, and this path now names another file.";
    }
    return "";
}

std::string TrackPrefix(const Disc &disc, const DiscTrack &track)
{
    // Decided by the disc and not by the number: a cue sheet with a single track still gets "track
    // 01: ", while a bare image with one track gets nothing.
    return disc.fromCueSheet || disc.tracks.size() > 1 ? TrackName(track.number) + ": " : std::string();
}

std::string UnlistedSectorText(const NamedSector &named)
{
    // The sector is shown in the form the user types it: track 2 and address 500 give "2=500", and
    // with track 0 only "500".
    return "sector " + (named.track != 0 ? std::to_string(named.track) + "=" : std::string()) +
           std::to_string(named.address) + " is not listed by the scan; nothing was written";
}

std::string AmbiguousSectorText(uint32_t address, const std::vector<int> &tracks)
{
    std::string which;
    // Builds one choice for each track, ready to be typed after --sector: address 500 in tracks 2
    // and 3 gives "2=500, 3=500".
    for (int number : tracks)
        which += (which.empty() ? "" : ", ") + std::to_string(number) + "=" + std::to_string(address);
    return "sector " + std::to_string(address) + " is listed in more than one track; name it with its track (--sector " +
           which + "). Nothing was written.";
}

std::string UnsoundBaseText(const Disc &disc, const DiscTrack &track)
{
    // Each verdict other than NO_HEADERS gets the wording about contradicting headers, so this
    // must be called only for a track whose base was found unsound.
    const char *why = track.verdict == HeaderBaseVerdict::NO_HEADERS
                          ? "not repaired: none of its sectors has a header to confirm its layout; "
                          : "not repaired: its sectors' headers contradict its layout; ";
    return TrackPrefix(disc, track) + why + "give its first address with --first-address to repair it. Nothing was written.";
}

std::string RepeatedTrackAddressText(const char *option, int track)
{
    // Track 0 has no number to show, so it is called "the track"; track 2 reads "track 02".
    return std::string(option) + " is given more than once for " + (track != 0 ? TrackName(track) : "the track") +
           ": give one address a track";
}

std::string BackupAcrossFilesText(const Disc &disc, const BackupPlan &plan)
{
    // plan.track and plan.otherTrack are positions in disc.tracks, not track numbers, and each
    // track's file is in turn a position in disc.files. None is checked here, so call this only
    // with a plan that names two tracks of this same disc.
    const DiscTrack &owner = disc.tracks[plan.track], &other = disc.tracks[plan.otherTrack];
    // Both tracks are named with their prefix as well as their path: when they lie in the same
    // file the path appears twice, and only the track numbers tell them apart.
    return "--backup holds the sectors of one image file at one base, and these lie in " + TrackPrefix(disc, owner) +
           disc.files[owner.file]->Path() + " and " + TrackPrefix(disc, other) + disc.files[other.file]->Path() +
           ": repair one at a time (--sector). Nothing was written.";
}
