# The archive reader, seeded by the archives its tests are built from.
fuzz_target=fuzz_zip
fuzz_seed() { python3 host/tests/zip/make_fixtures.py "$1"; }
