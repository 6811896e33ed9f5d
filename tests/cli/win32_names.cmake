# dravonis-cli.exe under Wine on names as Windows users have them: images,
# cue sheets and folders named in Japanese, with accented letters and emoji,
# paths of more than 300 characters given with '/' and '..' (extract and iso
# writing into them too), and cue sheets
# in Shift-JIS and in the ANSI code page. Wine needs a UTF-8 locale to hand such names over (the test
# sets LC_ALL).
#   cmake -DCLI=... -DEMULATOR=... -DWORK=... -P win32_names.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

include(${CMAKE_CURRENT_LIST_DIR}/win32_cli.cmake)

function(expect_in text part what)
  string(FIND "${text}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}: no \"${part}\" in\n${text}")
  endif()
endfunction()

# A folder name of 100 characters (172 bytes of UTF-8, within the 255 of a
# Linux file name); three of them make a path of 302 characters below WORK,
# and the image's name is one more.
set(part "長いフォルダの名前をここに書いておく長いフォルダの名前をここに書いておく")
string(APPEND part "-a-long-folder-name-for-paths-past-max-path-length-0123456789abc")
set(long "${part}/${part}/${part}")
file(MAKE_DIRECTORY "${WORK}/${long}")

# folder (under WORK) | the same folder as the command line spells it | name
set(cases
  "ときめき|ときめき|ときめきメモリアル"
  "Café crème|Café crème/../Café crème|Élodie à l'école"
  "🎮 Jeux|./🎮 Jeux|😀 émoji ゲーム"
  "${long}|${part}/${part}/../${part}/${part}|${part}")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 folder)
  list(GET fields 1 spelt)
  list(GET fields 2 name)
  file(MAKE_DIRECTORY "${WORK}/${folder}")
  set(image "${spelt}/${name}.bin")
  set(cue "${spelt}/${name}.cue")
  cli(0 sample "${image}" --seed 5 --cue)
  if(NOT EXISTS "${WORK}/${folder}/${name}.bin" OR NOT EXISTS "${WORK}/${folder}/${name}.cue")
    message(FATAL_ERROR "sample ${image}: no image and cue sheet in ${folder}")
  endif()
  file(SHA256 "${WORK}/${folder}/${name}.bin" original)
  # Redirected, the names come out as UTF-8, as they were given.
  cli(1 scan "${image}")
  expect_in("${err}" "dravonis-cli: ${image}: 2978 sectors examined, 12 listed" "scan of ${image}")
  cli(1 scan "${cue}" --json)
  expect_in("${out}" "\"track_file\":\"${spelt}/${name}.bin\"" "scan of ${cue}")
  cli(0 repair "${cue}" --backup "${spelt}/${name}.dvb")
  cli(0 scan "${image}")
  cli(0 restore "${cue}" "${spelt}/${name}.dvb")
  file(SHA256 "${WORK}/${folder}/${name}.bin" restored)
  if(NOT restored STREQUAL original)
    message(FATAL_ERROR "restore of ${image} did not give back the original image")
  endif()
  # A disc's files into a folder of that name, and its ISO image beside it.
  cli(0 sample "${spelt}/${name} iso.bin" --iso)
  # (the sample's Form 2 sector of a damaged subheader copy is restored)
  cli(0 extract "${spelt}/${name} iso.bin" "${spelt}/${name} files")
  file(SIZE "${WORK}/${folder}/${name} files/DATA/LEVEL1.BIN" extracted)
  if(NOT extracted EQUAL 81420)
    message(FATAL_ERROR "extract into ${folder}: LEVEL1.BIN of ${extracted} bytes")
  endif()
  cli(2 extract "${spelt}/${name} iso.bin" "${spelt}/${name} files")
  expect_in("${err}" "a file exists there" "extract over its own files")
  # --force: each file written beside its name and moved over it.
  cli(0 extract "${spelt}/${name} iso.bin" "${spelt}/${name} files" --force)
  file(GLOB left "${WORK}/${folder}/${name} files/*.partial" "${WORK}/${folder}/${name} files/DATA/*.partial")
  file(SIZE "${WORK}/${folder}/${name} files/DATA/LEVEL1.BIN" extracted)
  if(left OR NOT extracted EQUAL 81420)
    message(FATAL_ERROR "extract --force into ${folder}: LEVEL1.BIN of ${extracted} bytes, or left: ${left}")
  endif()
  # The image is never a target, by its own name either.
  cli(2 iso "${spelt}/${name} iso.bin" "${spelt}/${name} iso.bin" --force)
  expect_in("${err}" "it is the image being read" "iso over the image")
  cli(0 iso "${spelt}/${name} iso.bin" "${spelt}/${name}.iso")
  if(NOT EXISTS "${WORK}/${folder}/${name}.iso" OR EXISTS "${WORK}/${folder}/${name}.iso.partial")
    message(FATAL_ERROR "iso into ${folder}: no image, or its temporary name left")
  endif()
  # Out of the way of the folder scan below.
  file(REMOVE_RECURSE "${WORK}/${folder}/${name} files" "${WORK}/${folder}/${name} iso.bin" "${WORK}/${folder}/${name}.iso")
endforeach()

# A folder's images, listed through the wide calls: each cue sheet, and no
# image that one of them names.
cli(1 scan --recursive "ときめき" "${part}")
foreach(image "ときめき\\ときめきメモリアル.cue" "${long}/${part}.cue")
  string(REPLACE "/" "\\" image "${image}")
  expect_in("${out}" "== ${image}\n" "scan --recursive")
endforeach()
string(REGEX MATCHALL "== [^\n]*" listed "${out}")
list(LENGTH listed count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "scan --recursive listed ${count} images:\n${out}")
endif()

# Cue sheets in Shift-JIS (code page 932) naming Japanese files: "表示テスト"
# (whose first character ends in the byte of '\', which must not split the
# name), in other case, and "欠品" that is not there.
string(ASCII 149 92 142 166 131 101 131 88 131 103 shown)
string(ASCII 140 135 149 105 missing)
file(MAKE_DIRECTORY "${WORK}/シフトJIS")
file(COPY_FILE "${WORK}/ときめき/ときめきメモリアル.bin" "${WORK}/シフトJIS/表示テスト.bin")
set(track "  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n")
file(WRITE "${WORK}/シフトJIS/disc.cue" "FILE \"${shown}.BIN\" BINARY\r\n${track}")
cli(1 scan "シフトJIS/disc.cue" --json)
expect_in("${out}" "\"track_file\":\"シフトJIS/表示テスト." "the Shift-JIS cue sheet")
# In the ANSI code page (1252 in Wine's English locale): "Élodie à l'école".
string(ASCII 201 accented_e)
string(ASCII 224 accented_a)
string(ASCII 233 acute_e)
file(WRITE "${WORK}/Café crème/ansi.cue" "FILE \"${accented_e}lodie ${accented_a} l'${acute_e}cole.bin\" BINARY\r\n${track}")
cli(1 scan "Café crème/ansi.cue" --json)
expect_in("${out}" "\"track_file\":\"Café crème/Élodie à l'école.bin\"" "the cue sheet in the ANSI code page")
file(WRITE "${WORK}/シフトJIS/missing.cue" "FILE \"${missing}.bin\" BINARY\r\n${track}")
cli(2 scan "シフトJIS/missing.cue")
expect_in("${err}" "line 1: FILE \"\\x8C\\x87\\x95i.bin\" is not there" "a Shift-JIS name not found")
file(REMOVE_RECURSE "${WORK}")
