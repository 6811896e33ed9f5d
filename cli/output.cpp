#include "output.h"

#include "codec.h"
#include "engine.h"
#include "platform.h"

#include <cstdio>

namespace {

struct Reason {
    unsigned bit;
    const char *name;
};

const Reason Reasons[] = {
    {DAMAGE_SYNC, "sync"}, {DAMAGE_ADDRESS, "address"}, {DAMAGE_EDC, "edc"},
    {DAMAGE_ECC_P, "ecc-p"}, {DAMAGE_ECC_Q, "ecc-q"}, {DAMAGE_RESERVED, "reserved"},
};

// Names joined by separator, each wrapped in quote (empty or "\"").
std::string JoinReasons(unsigned damage, const char *separator, const char *quote)
{
    std::string out;
    for (const Reason &r : Reasons) {
        if (!(damage & r.bit))
            continue;
        if (!out.empty())
            out += separator;
        out += quote;
        out += r.name;
        out += quote;
    }
    return out;
}

} // namespace

std::string FormatMsf(uint32_t address)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", address / CD_SECTORS_PER_MINUTE,
                  address / CD_SECTORS_PER_SECOND % 60, address % CD_SECTORS_PER_SECOND);
    return text;
}

std::string FormatReasons(unsigned damage)
{
    return JoinReasons(damage, ",", "");
}

std::string SectorLine(uint32_t address, unsigned damage, const std::string &outcome, bool json)
{
    const std::string number = std::to_string(address);
    if (!json) {
        std::string line = number + " " + FormatMsf(address) + " " + FormatReasons(damage);
        if (!outcome.empty())
            line += " " + outcome;
        return line;
    }
    // Every value here is a number or a fixed word: nothing needs escaping.
    std::string line = "{\"address\":" + number + ",\"msf\":\"" + FormatMsf(address) + "\",\"reasons\":[" +
                       JoinReasons(damage, ",", "\"") + "]";
    if (!outcome.empty())
        line += ",\"outcome\":\"" + outcome + "\"";
    return line + "}";
}

std::string JsonString(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;  // file names pass as their bytes (UTF-8 on the systems that write them)
        }
    }
    return out + "\"";
}

std::string WithTrackFields(const std::string &jsonLine, int track, const std::string &file)
{
    return jsonLine.substr(0, jsonLine.size() - 1) + ",\"track\":" + std::to_string(track) +
           ",\"track_file\":" + JsonString(file) + "}";
}

std::string JsonLineWithImage(const std::string &jsonLine, const std::string &image)
{
    return "{\"image\":" + JsonString(image) + "," + jsonLine.substr(1);
}

const char TEXT_OUTPUT_FAILED[] = "Error writing standard output.";

bool PrintLine(const std::string &line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    if (StdoutFlushEachLine())
        std::fflush(stdout);
    return !std::ferror(stdout);
}

bool FlushOutput()
{
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}
