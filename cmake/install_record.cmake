# The folders an install had to make under one destination, so that uninstalling
# there takes them away again, and only them: a folder that was there stays.
# Kept in the build folder, one file per destination ($DESTDIR and prefix).

# The record's path for `root` (DESTDIR and prefix joined), in `var`.
function(made_folders_record var build_dir root)
  string(MD5 key "${root}")
  set(${var} "${build_dir}/made_folders/${key}.txt" PARENT_SCOPE)
endfunction()

# At install time, before any file is put in place: adds to the record each folder
# on the way to a listed file that is not there yet.
function(record_made_folders build_dir root)
  if(root MATCHES "/_CPack_Packages/")
    return()  # a package's staging folder, which CPack throws away itself
  endif()
  file(STRINGS "${build_dir}/installed_files.txt" entries)
  made_folders_record(record "${build_dir}" "${root}")
  set(made "")
  if(EXISTS "${record}")
    file(STRINGS "${record}" made)
  endif()
  foreach(entry ${entries})
    get_filename_component(folder "${root}/${entry}" DIRECTORY)
    while(NOT EXISTS "${folder}")
      list(APPEND made "${folder}")
      get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES made)
  list(JOIN made "\n" text)
  file(WRITE "${record}" "${text}\n")
endfunction()
