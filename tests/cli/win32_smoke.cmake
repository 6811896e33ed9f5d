# The Windows build of dravonis-cli, run under Wine: sample, scan, repair with
# a backup, rescan, restore, a cue sheet, the open error, the ISO sample; the
# native suites cover the rest with the same engine.
#   cmake -DCLI=... -DEMULATOR=... -DWORK=... -P win32_smoke.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

include(${CMAKE_CURRENT_LIST_DIR}/win32_cli.cmake)

cli(0 sample sample.bin --seed 5)
file(SHA256 "${WORK}/sample.bin" original)
cli(1 scan sample.bin)
string(REGEX MATCHALL "\n" lines "${out}")
list(LENGTH lines count)
if(NOT count EQUAL 12 OR NOT err MATCHES "2978 sectors examined, 12 listed")
  message(FATAL_ERROR "scan of the sample:\n${out}${err}")
endif()
cli(0 repair sample.bin --backup sample.dvb --json)
if(NOT out MATCHES "\"outcome\":\"regenerated\"")
  message(FATAL_ERROR "repair of the sample:\n${out}${err}")
endif()
cli(0 scan sample.bin)
cli(2 repair sample.bin --backup sample.dvb)  # an existing backup is never overwritten
cli(0 restore sample.bin sample.dvb)
file(SHA256 "${WORK}/sample.bin" restored)
if(NOT restored STREQUAL original)
  message(FATAL_ERROR "restore did not give back the original image")
endif()
# A cue sheet as Windows users write them: backslash, other case, CRLF; and
# a folder given as a cue sheet.
file(MAKE_DIRECTORY "${WORK}/Sub")
file(COPY_FILE "${WORK}/sample.bin" "${WORK}/Sub/sample.bin")
file(WRITE "${WORK}/windows.cue" "FILE \"sub\\SAMPLE.BIN\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n")
cli(1 scan windows.cue)
if(NOT err MATCHES "2978 sectors examined, 12 listed")
  message(FATAL_ERROR "scan through the cue sheet:\n${out}${err}")
endif()
file(MAKE_DIRECTORY "${WORK}/folder.cue")
cli(2 scan folder.cue)
if(NOT err MATCHES "folder.cue: This is a folder, not a cue sheet.")
  message(FATAL_ERROR "a folder as cue sheet: ${err}")
endif()
cli(2 scan missing.bin)
if(NOT err MATCHES "dravonis-cli: missing.bin: Error opening file.")
  message(FATAL_ERROR "open error: ${err}")
endif()
# The ISO 9660 sample and its cue sheet: the five damaged sectors it plants,
# each with the file or structure it belongs to.
cli(0 sample disc.bin --iso --cue)
cli(1 scan disc.cue)
string(REGEX MATCHALL "\n" lines "${out}")
list(LENGTH lines count)
if(NOT count EQUAL 5 OR NOT out MATCHES "^172 00:02:22 ecc-q codes \\[directory /\\]" OR
   NOT out MATCHES "193 00:02:43 ecc-p codes /DATA/LEVEL1.BIN\n" OR NOT out MATCHES "278 00:03:53 sync codes \\[no file\\]")
  message(FATAL_ERROR "scan of the ISO sample:\n${out}${err}")
endif()
file(REMOVE_RECURSE "${WORK}")
