// Reads a Logiqx datafile with expat, a zipped one through libzip.
#include "disc/datafile.h"
#include "disc/cue_files.h"

#include <expat.h>
#include <zip.h>

#include <cstring>
#include <memory>

namespace {

// Datafiles of every disc of a console run to tens of megabytes.
constexpr uint64_t DATAFILE_MAX_SIZE = uint64_t(1) << 30;

// Returns -1 for anything that is no hex digit, so the caller must test before it shifts the value
// into a byte.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// text as exactly out.size() bytes in hex; false for anything else.
template <size_t N> bool ParseHex(const char *text, std::array<uint8_t, N> &out)
{
    // The exact length is checked first, which keeps the indexing below inside text. For a CRC of
    // 4 bytes this demands 8 digits, leading zeros included.
    if (std::strlen(text) != 2 * N)
        return false;
    for (size_t i = 0; i < N; ++i) {
        const int high = HexDigit(text[2 * i]), low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        out[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

bool ParseSize(const char *text, uint64_t &size)
{
    // 19 digits reach at most 10^19 - 1, which is below 2^64, so the multiplication below cannot
    // overflow. Signs, blanks and an empty text are refused.
    if (*text == '\0' || std::strlen(text) > 19)
        return false;
    size = 0;
    for (const char *c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        size = size * 10 + static_cast<uint64_t>(*c - '0');
    }
    return true;
}

// One attribute of a rom into its hashes; false (the attribute's name in
// bad) when its value is no number of its kind. An empty value is absent.
bool ReadRomAttribute(const char *name, const char *value, DatRom &rom, std::string &bad)
{
    FileHashes &h = rom.hashes;
    bool ok = true;
    // The name is handled before the test for an empty value, so it is stored as it comes. An
    // attribute with none of these names leaves ok true and is ignored.
    if (std::strcmp(name, "name") == 0)
        rom.name = value;
    else if (*value == '\0')
        return true;
    else if (std::strcmp(name, "size") == 0)
        ok = h.hasSize = ParseSize(value, h.size);
    else if (std::strcmp(name, "crc") == 0) {
        std::array<uint8_t, 4> crc{};
        ok = h.hasCrc = ParseHex(value, crc);
        // The first digits are the highest byte: "12345678" becomes 0x12345678.
        h.crc = uint32_t(crc[0]) << 24 | uint32_t(crc[1]) << 16 | uint32_t(crc[2]) << 8 | crc[3];
    } else if (std::strcmp(name, "md5") == 0)
        ok = h.hasMd5 = ParseHex(value, h.md5);
    else if (std::strcmp(name, "sha1") == 0)
        ok = h.hasSha1 = ParseHex(value, h.sha1);
    if (!ok)
        bad = name;
    return ok;
}

// What the expat callbacks share, handed to them as user data. depth counts open elements: 1 is
// the root, 2 a game, 3 a rom of it.
struct Reader {
    XML_Parser parser;
    Datafile &out;
    int depth = 0;
    bool inGame = false;
};

// Records the problem and makes XML_Parse return with an error. The line is asked for before the
// stop, while the parser stands at the element; ParseDatafile sees the problem already set and
// keeps it in place of expat's own message.
void Fail(Reader &r, DatafileProblem problem, std::string detail)
{
    r.out.problem = problem;
    r.out.line = static_cast<int>(XML_GetCurrentLineNumber(r.parser));
    r.out.detail = std::move(detail);
    XML_StopParser(r.parser, XML_FALSE);
}

// Expat passes names and values in turn, ended by a null pointer, hence the steps of two. An
// attribute that is absent reads the same as an empty one.
const char *Attribute(const XML_Char **attributes, const char *name)
{
    for (const XML_Char **a = attributes; *a != nullptr; a += 2)
        if (std::strcmp(a[0], name) == 0)
            return a[1];
    return "";
}

void OnRom(Reader &r, const XML_Char **attributes)
{
    DatRom rom;
    std::string bad;
    for (const XML_Char **a = attributes; *a != nullptr; a += 2)
        if (!ReadRomAttribute(a[0], a[1], rom, bad))
            return Fail(r, DatafileProblem::BAD_ATTRIBUTE, bad);
    // Reached only when every attribute was good. games.back() exists because inGame is set only
    // together with adding a game.
    r.out.games.back().roms.push_back(std::move(rom));
}

void XMLCALL OnStart(void *data, const XML_Char *element, const XML_Char **attributes)
{
    Reader &r = *static_cast<Reader *>(data);
    // Counted for every element, known or not, so that depth stays right inside elements that are
    // otherwise skipped. A rom counts only directly inside a game.
    ++r.depth;
    if (r.depth == 1 && std::strcmp(element, "datafile") != 0)
        return Fail(r, DatafileProblem::NOT_DATAFILE, element);
    // Logiqx calls a game a machine in its newer datafiles.
    if (r.depth == 2 && (std::strcmp(element, "game") == 0 || std::strcmp(element, "machine") == 0)) {
        r.inGame = true;
        r.out.games.push_back({Attribute(attributes, "name"), {}});
    } else if (r.depth == 3 && r.inGame && std::strcmp(element, "rom") == 0)
        OnRom(r, attributes);
}

void XMLCALL OnEnd(void *data, const XML_Char *)
{
    Reader &r = *static_cast<Reader *>(data);
    // Depth 1 after the decrement means that a child of the root has ended, and with it the game
    // if it was one.
    if (--r.depth == 1)
        r.inGame = false;
}

// The bytes of the size, then those of the hash. The size always takes the same number of bytes,
// so two different pairs cannot give the same key. The bytes are in the machine's own order: the
// key is for lookups in memory, not for storing.
std::string Key(const FileHashes &h, const uint8_t *hash, size_t size)
{
    std::string key(reinterpret_cast<const char *>(&h.size), sizeof h.size);
    key.append(reinterpret_cast<const char *>(hash), size);
    return key;
}
std::string Sha1Key(const FileHashes &h) { return Key(h, h.sha1.data(), h.sha1.size()); }
std::string Md5Key(const FileHashes &h) { return Key(h, h.md5.data(), h.md5.size()); }
std::string CrcKey(const FileHashes &h) { return Key(h, reinterpret_cast<const uint8_t *>(&h.crc), sizeof h.crc); }

// Puts each rom into one index only, that of its strongest hash: one with SHA-1 and CRC is found
// by SHA-1 alone, so a matching CRC cannot outvote a different SHA-1. A rom without a size or
// without a hash is never found. Entries are positions in games and roms, so neither may be
// reordered afterwards.
void Index(Datafile &d)
{
    for (size_t g = 0; g < d.games.size(); ++g)
        for (size_t i = 0; i < d.games[g].roms.size(); ++i) {
            const FileHashes &h = d.games[g].roms[i].hashes;
            if (!h.hasSize)
                continue;
            if (h.hasSha1)
                d.bySha1[Sha1Key(h)].push_back({g, i});
            else if (h.hasMd5)
                d.byMd5[Md5Key(h)].push_back({g, i});
            else if (h.hasCrc)
                d.byCrc[CrcKey(h)].push_back({g, i});
        }
}

// Takes a copy because it lowers the case in place. Only ASCII letters change, whatever the
// locale.
bool EndsWithDatName(std::string name)
{
    for (char &c : name)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const auto ends = [&](const char *tail) {
        const size_t n = std::strlen(tail);
        // The size test comes first, as the subtraction would wrap for a name shorter than the
        // tail.
        return name.size() >= n && name.compare(name.size() - n, n, tail) == 0;
    };
    return ends(".dat") || ends(".xml");
}

// The .dat or .xml entry of a zip in memory, into text; false, with the
// problem in out, when there is none or it cannot be read.
bool UnzipDatafile(const std::string &zipBytes, std::string &text, Datafile &out)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads from zipBytes directly, so that string
    // must outlive the archive.
    zip_source_t *source = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &error);
    zip_t *archive = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        out.problem = DatafileProblem::ZIP;
        // Copied before zip_error_fini, which releases the text.
        out.detail = zip_error_strerror(&error);
        zip_error_fini(&error);
        // Only a failed open leaves the source to be freed here; once opened, the archive owns it.
        if (source != nullptr)
            zip_source_free(source);
        return false;
    }
    zip_error_fini(&error);
    // Closes the archive on every return below.
    const std::unique_ptr<zip_t, int (*)(zip_t *)> held(archive, zip_close);
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t stat;
        // An entry that cannot be described is passed over like one with another name.
        if (zip_stat_index(archive, i, 0, &stat) != 0 || !EndsWithDatName(stat.name))
            continue;
        // Kept even if reading fails below, so the message can name the entry.
        out.entry = stat.name;
        zip_file_t *file = zip_fopen_index(archive, i, 0);
        text.resize(stat.size);
        const bool read = file != nullptr && stat.size <= DATAFILE_MAX_SIZE &&
                          zip_fread(file, text.data(), stat.size) == static_cast<zip_int64_t>(stat.size);
        if (!read) {
            out.problem = DatafileProblem::ZIP;
            // The message belongs to the open file or the archive, so it is copied before the file
            // is closed.
            out.detail = file != nullptr ? zip_file_strerror(file) : zip_strerror(archive);
        }
        if (file != nullptr)
            zip_fclose(file);
        // The first entry with a fitting name decides, read or not; later ones are not tried.
        return read;
    }
    out.problem = DatafileProblem::ZIP_WITHOUT_DAT;
    return false;
}

} // namespace

// Looks bytes up by all three hashes. Each rom sits in one index only, so no entry comes back
// twice, and those matched by SHA-1 come first, then MD5, then CRC. The has flags are not
// consulted, so the caller should have filled in the size and all three hashes.
std::vector<DatEntry> Datafile::Find(const FileHashes &bytes) const
{
    std::vector<DatEntry> found;
    for (const auto &[index, key] : {std::pair{&bySha1, Sha1Key(bytes)}, std::pair{&byMd5, Md5Key(bytes)},
                                     std::pair{&byCrc, CrcKey(bytes)}}) {
        const auto at = index->find(key);
        if (at != index->end())
            found.insert(found.end(), at->second.begin(), at->second.end());
    }
    return found;
}

Datafile ParseDatafile(std::string_view xml)
{
    Datafile out;
    const XML_Parser parser = XML_ParserCreate(nullptr);
    Reader reader{parser, out};
    // The callbacks reach reader, and through it out, by this pointer; both live until the parser
    // is freed.
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    // The whole text goes in as one final piece. Expat takes the length as an int, which the limit
    // of 2^30 bytes on a loaded file fits.
    const bool parsed = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
    // A problem already set comes from Fail and says more than expat's error for a stopped parse.
    if (!parsed && out.problem == DatafileProblem::NONE) {
        out.problem = DatafileProblem::XML;
        out.line = static_cast<int>(XML_GetCurrentLineNumber(parser));
        out.detail = XML_ErrorString(XML_GetErrorCode(parser));
    }
    XML_ParserFree(parser);
    // After a problem the games read so far are dropped, so a caller never sees half a datafile.
    // Indexing waits until all games are in place.
    if (out.problem != DatafileProblem::NONE)
        out.games.clear();
    else
        Index(out);
    return out;
}

Datafile LoadDatafile(const std::string &path)
{
    std::string bytes;
    const SmallFileRead read = ReadSmallFile(path, DATAFILE_MAX_SIZE, bytes);
    if (read != SmallFileRead::OK) {
        Datafile out;
        out.problem = DatafileProblem::UNREAD;
        out.read = read;
        return out;
    }
    // The first bytes decide, not the file's extension: a zip's local file header begins with
    // them. The text of a shorter file simply compares unequal.
    if (bytes.compare(0, 4, "PK\x03\x04", 4) != 0)
        return ParseDatafile(bytes);
    std::string text;
    Datafile out;
    if (!UnzipDatafile(bytes, text, out))
        return out;
    Datafile parsed = ParseDatafile(text);
    // Parsing made a new Datafile, so the entry's name is carried over from the one that
    // UnzipDatafile filled.
    parsed.entry = out.entry;
    return parsed;
}
