# Read by ctest after every discovered test: the tests that run the real game start first, the
# longest first, so that both cores stay busy to the end of a run, in a fresh build too (ctest
# orders the other tests by the times it measured in earlier runs). The costs are roughly
# seconds of a run on two quiet cores; the tests that mostly wait (on a stopped game's lock) go
# beside the car test, whose five games keep both cores busy.
set(tesvari_game_runs
  "^CarVisibility$" 30
  "^SharedRanking\\.ALockHeld" 25
  "^OddFiles\\." 8
  "^Road$" 8
  "^NewPlayer$" 12
  "^BadInput\\." 3)
foreach(test IN LISTS platform_tests tesvari_e2e_tests_TESTS tesvari_network_share_tests_TESTS
        shared_ranking_beside)
  set(rest ${tesvari_game_runs})
  while(rest)
    list(POP_FRONT rest pattern cost)
    if(test MATCHES "${pattern}")
      set_tests_properties("${test}" PROPERTIES COST ${cost})
      break()
    endif()
  endwhile()
endforeach()
