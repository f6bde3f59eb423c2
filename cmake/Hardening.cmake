# Debian's hardening flags for every build that is not a sanitizer or fuzz build: the
# packages are made from the release build, so what the lab's server (reachable from the
# network) and the other programs ship with is what the tests ran. The flags come from
# dpkg-buildflags (hardening=+all: stack protector, fortify, format checks, relro and
# bind-now) where it is installed, else the same list written out; PIE comes from CMake,
# stack clash and control-flow protection from the compiler where it has them.
# The optimisation and debug flags stay those of the build type, and the file-prefix map
# (an absolute path) is left out so compiler caches are shared between checkouts.
option(KIEKJES_HARDENING "Build with the distribution's hardening flags" ON)

if(NOT KIEKJES_HARDENING OR KIEKJES_SANITIZE OR KIEKJES_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
set(kiekjes_hardening_compile)
set(kiekjes_hardening_link)
if(DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-O|^-g|^-f(file|debug|macro)-prefix-map=")
    if(kind STREQUAL "LDFLAGS")
      list(APPEND kiekjes_hardening_link ${flags})
    else()
      list(APPEND kiekjes_hardening_compile ${flags})
    endif()
  endforeach()
else()
  set(kiekjes_hardening_compile -Wdate-time -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
  set(kiekjes_hardening_link -Wl,-z,relro -Wl,-z,now)
endif()

# Newer dpkg-buildflags add these two as well (stack clash protection, and control-flow
# protection on x86); hardening-check asks for them.
include(CheckCXXCompilerFlag)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "KIEKJES_HAS${flag}" has_flag)
  check_cxx_compiler_flag(${flag} ${has_flag})
  if(${has_flag} AND NOT flag IN_LIST kiekjes_hardening_compile)
    list(APPEND kiekjes_hardening_compile ${flag})
  endif()
endforeach()

# _FORTIFY_SOURCE needs optimisation; a Debug build would only warn about it.
foreach(flag IN LISTS kiekjes_hardening_compile)
  if(flag MATCHES "^-D_FORTIFY_SOURCE")
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${flag}>")
  else()
    add_compile_options(${flag})
  endif()
endforeach()
add_link_options(${kiekjes_hardening_link})

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
message(STATUS "Hardening: ${kiekjes_hardening_compile} ${kiekjes_hardening_link} PIE")
