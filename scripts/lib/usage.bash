# Sourced by the scripts in scripts/: a script's header comment (the lines after "#!") is its
# help, and its indented "scripts/NAME ..." lines are its usage.
#   script_help            prints the header to standard output and exits 0 (-h, --help)
#   script_usage_error M   prints M and the usage to standard error and exits 2 (a wrong option)
script_file="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"  # the script may cd later
script_header() {
    sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$script_file"
}
script_help() {
    script_header
    exit 0
}
script_usage_error() {
    {
        echo "scripts/$(basename "$0"): $1"
        script_header | sed -n 's/^ *\(scripts\/\)/usage: \1/p'
        echo "scripts/$(basename "$0") --help shows more."
    } >&2
    exit 2
}
