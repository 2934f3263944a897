# Runs `npm ci` in WEB_DIR when node_modules is missing or older than package-lock.json (the same
# rule as scripts/install-deps.d/20-web.sh: npm writes node_modules/.package-lock.json on every
# install); touches STAMP when it installed (or STAMP is missing), so the page is rebuilt.
# Usage: cmake -DWEB_DIR=... -DNPM=... -DSTAMP=... -P npm_ci_if_needed.cmake
if(NOT EXISTS ${WEB_DIR}/package-lock.json)
  message(FATAL_ERROR "${WEB_DIR}/package-lock.json is missing: the page's packages cannot be installed with npm ci")
endif()
set(installed ${WEB_DIR}/node_modules/.package-lock.json)
if(NOT EXISTS ${installed} OR ${WEB_DIR}/package-lock.json IS_NEWER_THAN ${installed})
  message(STATUS "npm ci in ${WEB_DIR}")
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
                  WORKING_DIRECTORY ${WEB_DIR} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${WEB_DIR}")
  endif()
  file(TOUCH ${STAMP})
elseif(NOT EXISTS ${STAMP})
  file(TOUCH ${STAMP})
endif()
