# Writes the build's identity (version, source commit, a hash of uncommitted changes) as a C++ source.
# Run at every build (cmake -P); the output is only rewritten when the identity changed, so a clean
# rebuild recompiles nothing.
#   -DSOURCE_DIR= -DOUTPUT= -DVERSION= -DFLAVOUR= -DGIT= [-DSOURCE_COMMIT=]
set(commit "${SOURCE_COMMIT}")
set(changes "")
if(commit STREQUAL "" AND GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --verify HEAD
                  OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed)
    set(commit "${head}")
    # Tracked edits as one diff, and every untracked file that is not ignored, by name and bytes.
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" diff HEAD --binary --no-ext-diff
                    OUTPUT_VARIABLE diff RESULT_VARIABLE failed ERROR_QUIET)
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" ls-files --others --exclude-standard
                    OUTPUT_VARIABLE untracked OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(material "${diff}")
    if(NOT untracked STREQUAL "")
      string(REPLACE "\n" ";" untracked "${untracked}")
      list(SORT untracked)
      foreach(file IN LISTS untracked)
        if(EXISTS "${SOURCE_DIR}/${file}" AND NOT IS_DIRECTORY "${SOURCE_DIR}/${file}")
          file(SHA256 "${SOURCE_DIR}/${file}" file_hash)
          string(APPEND material "\nuntracked ${file} ${file_hash}")
        endif()
      endforeach()
    endif()
    if(NOT material STREQUAL "")
      string(SHA256 changes "${material}")
    endif()
  endif()
endif()

set(content "// Generated at build time by cmake/BuildStamp.cmake.
#include \"engine/platform/BuildInfo.h\"

namespace engine {

const BuildInfo& ThisBuild() {
    static const BuildInfo info{\"${VERSION}\", \"${commit}\", \"${changes}\", \"${FLAVOUR}\"};
    return info;
}

}  // namespace engine
")
file(WRITE "${OUTPUT}.new" "${content}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
