# Compiler warnings every target of the project shares, applied per target.
function(tavrick_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()
