# The fuzz targets, each built from fuzz/<name>.cpp with its seed corpus in
# fuzz/corpus/<name without "fuzz_">. The libFuzzer build (fuzz/CMakeLists.txt)
# and the corpus replays of the test suite (tests/fuzz_replay) both read
# this list.
# Of the engine alone:
set(VANTREL_ENGINE_FUZZ_TARGETS fuzz_program fuzz_compiled_file)
# Of the bridge, on the engine linked into the target:
set(VANTREL_BRIDGE_FUZZ_TARGETS fuzz_paste fuzz_format fuzz_host_records fuzz_host_calls)
