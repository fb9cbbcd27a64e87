# scripts/check-subject.sh against commits made in a scratch repository: a table of subjects and whether each
# must pass.
#   cmake -DSOURCE_DIR=<top of the tree> -DWORK_DIR=<scratch folder> -P tests/docs/CheckSubject.cmake
cmake_minimum_required(VERSION 3.20)
foreach(_required SOURCE_DIR WORK_DIR)
  if(NOT ${_required})
    message(FATAL_ERROR "CheckSubject: pass -D${_required}=...")
  endif()
endforeach()
find_program(_git git REQUIRED)
find_program(_bash bash REQUIRED)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(_git)
  execute_process(COMMAND "${_git}" -c user.name=Check -c user.email=check@example.invalid -c commit.gpgsign=false
                          ${ARGN} WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE _result OUTPUT_QUIET ERROR_VARIABLE _err)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "CheckSubject: git ${ARGN} failed: ${_err}")
  endif()
endfunction()

_git(init -q -b trunk)
set(_problems "")
# _subject(<pass or fail> <message>): commits <message> and runs the check on it.
function(_subject expected message)
  _git(commit -q --allow-empty -m "${message}")
  execute_process(COMMAND "${_bash}" "${SOURCE_DIR}/scripts/check-subject.sh" "${WORK_DIR}" HEAD
                  RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(_result EQUAL 0)
    set(_got pass)
  else()
    set(_got fail)
  endif()
  if(NOT _got STREQUAL expected)
    set(_problems "${_problems}  expected ${expected}, got ${_got}: \"${message}\"\n${_out}" PARENT_SCOPE)
  endif()
endfunction()

string(REPEAT "a" 66 _66)
_subject(pass "area: ${_66}")            # 72 characters
_subject(fail "area: ${_66}b")           # 73
_subject(pass "area: ${_66}\n\nA body line of any length may follow the blank line, and this one does so here.")
_subject(fail "area: a subject\nthat runs onto a second line")
_subject(pass "área: ${_66}")            # 72 characters, 73 bytes

# A merge commit keeps the subject its tool gave it.
_git(checkout -q -b side)
_subject(pass "side: one more commit")
_git(checkout -q trunk)
_subject(pass "trunk: one more commit")
string(REPEAT "b" 80 _80)
_git(merge -q --no-ff side -m "Merge ${_80}")
execute_process(COMMAND "${_bash}" "${SOURCE_DIR}/scripts/check-subject.sh" "${WORK_DIR}" HEAD RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  string(APPEND _problems "  a merge commit's long subject was refused\n")
endif()

if(_problems)
  message(FATAL_ERROR "CheckSubject: scripts/check-subject.sh judged these wrongly:\n${_problems}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "CheckSubject: every subject judged as expected")
