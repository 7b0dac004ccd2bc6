# Sourced by bench/startup.sh and bench/window.sh: sets the editor up as a
# user's who has Palm Desktop (a registry file and users.dat for two users)
# under $HOME, with its private runtime folder. Set HOME, XDG_CONFIG_HOME
# and XDG_RUNTIME_DIR (to folders in the work folder) before calling.
palm_desktop_home() {
  unset VELMO_REGISTRY
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  mkdir -p "$XDG_CONFIG_HOME/Velmo-PC" "$HOME/Palm/AnnF" "$HOME/Palm/BobF"
  python3 - "$HOME" "$XDG_CONFIG_HOME/Velmo-PC/registry.reg" <<'PY'
import sys
home, registry = sys.argv[1], sys.argv[2]
root = "[HKEY_CURRENT_USER\\Software\\Palm Computing\\Pilot Desktop\\"
with open(registry, "w") as out:
    out.write("Windows Registry Editor Version 5.00\n\n" + root + "Preferences]\n"
              "\"LastUserName\"=\"Bob\"\n\n" + root + "Core]\n\"Path\"=\"" + home + "/Palm\"\n\n"
              + root + "HotSync Manager]\n\"Install1\"=dword:00000000\n")
users = [(1, "Ann", "AnnF"), (7, "Bob", "BobF")]
dat = bytearray(13)
dat[0] = len(users)
for i, (uid, name, folder) in enumerate(users):
    if i:
        dat += b"\x00\x00\x01\x80"
    dat += bytes([uid & 255, uid >> 8, 0, 0, len(name)]) + name.encode()
    dat += bytes([len(folder)]) + folder.encode() + b"\0"
open(home + "/Palm/users.dat", "wb").write(dat)
PY
}
