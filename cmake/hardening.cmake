# The compiler and linker flags Debian builds its packages with: the hardening
# (stack protector, fortified libc calls, read-only relocations bound at start,
# PIE, control-flow protection) for programs that read bytes from strangers.
# dpkg-buildflags also honours the packager's DEB_*FLAGS_APPEND and the like.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(FATAL_ERROR "dpkg-buildflags is missing: install dpkg-dev (scripts/deps does)")
endif()
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE deb_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# A debug build keeps its debugging but is optimised just enough (-Og) for the
# fortified calls, so the tests run the checks that ship.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  string(REPLACE "-O2" "-Og" deb_CXXFLAGS "${deb_CXXFLAGS}")
endif()
string(APPEND CMAKE_CXX_FLAGS " ${deb_CPPFLAGS} ${deb_CXXFLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${deb_LDFLAGS}")
# Newer dpkg adds these two on amd64; Debian 12's does not yet.
include(CheckCXXCompilerFlag)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "have${flag}" have)  # have_fcf_protection, ...
  check_cxx_compiler_flag(${flag} ${have})
  if(${have} AND NOT CMAKE_CXX_FLAGS MATCHES "${flag}")
    string(APPEND CMAKE_CXX_FLAGS " ${flag}")
  endif()
endforeach()
# Every object of ours and the compiler's is built for indirect-branch tracking and
# shadow stacks, but Debian 12's C library start files (crt1.o, crti.o) carry no such
# note, and the linker drops the program's note for them. Mark the program anyway.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,ibt,-z,shstk" have_cet_marking)
if(have_fcf_protection AND have_cet_marking)
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -Wl,-z,ibt,-z,shstk")
endif()
# Position-independent programs, said out loud rather than left to the compiler's default.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
