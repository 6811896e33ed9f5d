// libdravonis.a in a C++ program that has its own copies of the C++
// runtime's inline functions the archive also uses (strings, vectors,
// to_string, threads): the archive's copies are its own, local, and the
// program's are the program's, so the two neither clash nor replace one
// another. Exit status 0 when both sides still work.
#include <dravonis/dravonis.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

int main()
{
    std::vector<std::string> words;
    std::map<int, std::string> numbers;
    for (int i = 0; i < 100; ++i) {
        words.push_back("sector " + std::to_string(i));
        numbers[i] = std::to_string(i * 7);
    }
    uint8_t sector[DRAVONIS_SECTOR_SIZE] = {};
    std::thread build([&] { dravonis_sector_build(sector, sizeof sector, DRAVONIS_KIND_MODE2_FORM1, 1000); });
    build.join();
    dravonis_check check{};
    check.size = sizeof check;
    sector[100] ^= 1;
    const bool checked = dravonis_sector_check(sector, sizeof sector, DRAVONIS_KIND_MODE2_FORM1, 1000, &check) ==
                             DRAVONIS_OK &&
                         check.listed && check.diagnosis == DRAVONIS_DIAGNOSIS_CORRECTABLE;
    dravonis_disc *disc = nullptr;
    const bool refused = dravonis_disc_open("no such image.bin", DRAVONIS_OPEN_READ, nullptr, &disc) ==
                             DRAVONIS_ERR_OPEN &&
                         std::string(dravonis_last_message()) == "no such image.bin: Error opening file: no such file.";
    const bool own = words[42] == "sector 42" && numbers[99] == "693";
    std::printf("checked %d, refused %d, own strings %d\n", checked, refused, own);
    return checked && refused && own ? 0 : 1;
}
