# Copying a file into a new private file, shared by the recovery staging and the recording
# archive.
target_sources(platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/FileCopy.cpp)
