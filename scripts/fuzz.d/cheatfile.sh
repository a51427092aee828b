# The cheat file loader and the engine, seeded by lines like those of its
# table test: good lines of each address width, each kind of bad field,
# CR LF, a colon in the name, a line past 79 characters and no final newline,
# and a file the size of a real one, whose lines for other systems outnumber
# the machines' own.
fuzz_target=fuzz_cheatfile
fuzz_max_len=65536 # some 800 lines of the longest length kept
fuzz_seed() {
  printf 't:0:0040:5:0:Lives\nt:1:7FFF:FF:-3:x\nnes:0:0040:5:0:x\n;t:0:1:1:0:x\n' > "$1/good"
  printf 't:0:0040:5:0\nt:0::0040:5:0\nt:x:1:1:0:n\nt:2:1:1:0:n\n' > "$1/fields"
  printf 't:0:00G0:5:0:n\nt:0:000000040:5:0:n\nt:0:10000:5:0:n\nt:0:A000:5:0:n\n' > "$1/address"
  printf 't:0:1:100:0:n\nt:0:1:1:2147483648:n\nt:0:40:5:0:ab:cd\r\nt:0:40:5:0:end' > "$1/values"
  printf 'md:0:FF1234:5A:0:x\nmd:0:C00000:1:0:x\nmd:0:500000:1:0:x\nmd:1:FF12:1:0:x\nmd:2:0:1:0:x\n' > "$1/megadrive"
  { printf 't:0:40:5:0:'; printf 'n%.0s' $(seq 1 60); printf 't:0:0050:7:0:bad\n'; } > "$1/long"
  for i in $(seq 1000 1119); do printf 't:0:%d:1:0:n\n' "$i"; done > "$1/many"
  for i in $(seq 0 599); do
    case $((i % 6)) in
      0) printf 't:%d:%04X:%X:%d:Infinite lives, player %d\n' $((i / 6 % 2)) $((i * 53 % 0x8000)) $((i % 256)) $((i % 10)) "$i" ;;
      1) printf 'md:0:FF%04X:%X:%d:Energy never drops %d\n' $((i * 97 % 0x10000)) $((i % 100)) $((i % 6)) "$i" ;;
      2) printf '; %d: found by searching for the timer\n' "$i" ;;
      *) printf 'nes:0:%04X:%X:0:Stage select %d\n' $((i % 0x800)) $((i % 16)) "$i" ;;
    esac
  done > "$1/whole"
}
