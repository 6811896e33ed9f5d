# dravonis.dll under Wine: a program that loads it by name and one linked
# through its import library scan the ISO sample with its cue sheet, and a
# missing image is refused in the command line's words; the image named in
# Japanese, in UTF-8, opens too, and a file of it is written to a name in
# Japanese with the bytes the command line's extract writes.
#   cmake -DCLI=dravonis-cli.exe -DEMULATOR=wine -DWORK=... -DPROGRAMS=a.exe;b.exe -P win32_api.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
include(${CMAKE_CURRENT_LIST_DIR}/../cli/win32_cli.cmake)
cli(0 sample disc.bin --iso --cue)
file(COPY_FILE "${WORK}/disc.bin" "${WORK}/ディスク.bin")
cli(0 extract disc.cue cli_out /DATA/LEVEL1.BIN)
set(expected "172 /\n174 /README.TXT\n193 /DATA/LEVEL1.BIN\n220 /DATA/LEVEL2.BIN\n240 /STREAM.XA\n278 -\n"
             "examined 178, listed 6\n")
string(JOIN "" expected ${expected})
string(REPLACE "examined" "extracted 81420\nrefused again\nexamined" expected_japanese "${expected}")
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ${EMULATOR} "${program}" disc.cue WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r" "" out "${out}")
  if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "${program} disc.cue: status ${status}\n${out}${err}")
  endif()
  file(REMOVE "${WORK}/ファイル.bin")
  execute_process(COMMAND ${EMULATOR} "${program}" --japanese WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r" "" out "${out}")
  if(NOT status EQUAL 0 OR NOT out STREQUAL expected_japanese)
    message(FATAL_ERROR "${program} on the image named in Japanese: status ${status}\n${out}${err}")
  endif()
  file(SHA256 "${WORK}/ファイル.bin" written)
  file(SHA256 "${WORK}/cli_out/DATA/LEVEL1.BIN" wanted)
  if(NOT written STREQUAL wanted)
    message(FATAL_ERROR "${program}: the file written differs from the command line's extract")
  endif()
  execute_process(COMMAND ${EMULATOR} "${program}" missing.bin WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r" "" err "${err}")
  if(NOT status EQUAL 1 OR NOT err MATCHES "(^|\n)missing.bin: Error opening file")
    message(FATAL_ERROR "${program} missing.bin: status ${status}\n${out}${err}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
