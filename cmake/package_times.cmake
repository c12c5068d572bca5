# Run by CPack on the package's files before it packs them: each takes the time of the sources it
# was made from, SOURCE_DATE_EPOCH (when that is set), whenever and wherever it was built.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(
    COMMAND find "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" -exec touch --no-dereference
            --date=@$ENV{SOURCE_DATE_EPOCH} {} +
    COMMAND_ERROR_IS_FATAL ANY)
endif()
