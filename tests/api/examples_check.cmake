# Runs the C API's examples on a sample image, against the build tree or an
# installed package:
#   cmake -DCLI=dravonis-cli -DWORK=folder [-DFIX=fix_after_patch] [-DPYTHON=python3 -DSCAN_PY=scan.py
#         [-DLIBRARY=libdravonis.so.2]] -P examples_check.cmake
# Without LIBRARY, scan.py loads libdravonis.so.2 where the dynamic loader
# finds it (LD_LIBRARY_PATH, the system's folders).
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE status)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
  set(status "${status}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
run(${CLI} sample disc.bin --iso --cue)

if(FIX)
  # The whole job: a patched image fixed, the rescan clean, the backup
  # giving the patched image back.
  file(COPY_FILE ${WORK}/disc.bin ${WORK}/patched.bin)
  run(${FIX} patched.bin patched.dvb)
  if(NOT status EQUAL 0 OR NOT out MATCHES "^172 regenerated /\n174 regenerated /README.TXT\n.*5 sectors rewritten, 0 left, 0 failed\n$")
    message(FATAL_ERROR "fix_after_patch: ${status}\n${out}${err}")
  endif()
  run(${CLI} scan patched.bin)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "the fixed image still lists sectors: ${status}\n${out}${err}")
  endif()
  run(${CLI} restore patched.bin patched.dvb)
  file(SHA256 ${WORK}/disc.bin before)
  file(SHA256 ${WORK}/patched.bin after)
  if(NOT status EQUAL 0 OR NOT before STREQUAL after)
    message(FATAL_ERROR "the backup did not give the image back: ${status}\n${err}")
  endif()
  # A refusal in the command line's words.
  run(${FIX} missing.bin missing.dvb)
  if(NOT status EQUAL 1 OR NOT err STREQUAL "missing.bin: Error opening file: no such file. (the file could not be opened)\n")
    message(FATAL_ERROR "fix_after_patch on a missing image: ${status}\n${err}")
  endif()
endif()

if(SCAN_PY)
  if(LIBRARY)
    set(ENV{DRAVONIS_LIBRARY} ${LIBRARY})
  endif()
  run(${PYTHON} ${SCAN_PY} disc.cue)
  set(expected "172 ecc-q codes /\n174 edc codes /README.TXT\n193 ecc-p codes /DATA/LEVEL1.BIN\n"
               "220 address codes /DATA/LEVEL2.BIN\n240 subheader correctable /STREAM.XA\n278 sync codes -\n"
               "6 of 178 sectors listed\n")
  string(JOIN "" expected ${expected})
  if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "scan.py: ${status}\n${out}${err}")
  endif()
  run(${PYTHON} ${SCAN_PY} missing.bin)
  if(status EQUAL 0 OR NOT err STREQUAL "missing.bin: Error opening file: no such file.\n")
    message(FATAL_ERROR "scan.py on a missing image: ${status}\n${err}")
  endif()
endif()
