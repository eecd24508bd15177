# skiffwise-host alone, as Homebrew builds it: the tools-only build, without
# tests, for whatever macOS and architecture Homebrew configures.
class SkiffwiseHost < Formula
  desc "Host side of the Skiffwise Finder menu: publish snapshots, take requests"
  homepage "https://skiffwise.com/"
  url "https://skiffwise.com/skiffwise.git", tag: "v1.0.0"
  license "MIT"
  head "https://skiffwise.com/skiffwise.git", branch: "main"

  depends_on "cli11" => :build
  depends_on "cmake" => :build

  def install
    system "cmake", "-S", ".", "-B", "build", "-DSKIFFWISE_TOOLS_ONLY=ON", "-DBUILD_TESTING=OFF", *std_cmake_args
    system "cmake", "--build", "build", "--target", "skiffwise-host"
    bin.install "build/tools/host/skiffwise-host"
    man1.install "build/man/skiffwise-host.1"
  end

  # The project's ctest runs this script too, from this file, against the
  # tool it builds.
  test do
    (testpath/"test.sh").write <<~'SH'
      set -eu
      host=$1
      home=$PWD/home
      case $(uname) in
        Darwin) exchange="$home/Library/Application Support/Skiffwise" ;;
        *) exchange="$home/.local/share/Skiffwise" ;;
      esac
      "$host" --version | grep -q "^skiffwise-host [0-9]"
      printf '%s' '{"generated":"2026-12-18T08:30:00Z","roots":[{"name":"Archive","path":"/Volumes/Archive","children":[]}]}' >snapshot.json
      "$host" --home "$home" publish snapshot.json | grep -q "^menu: 1 destinations, depth 1"
      "$host" --home "$home" check | grep -q "^menu: 1 destinations"
      name=00000000-0000-4000-8000-000000000000.json
      mkdir -m 0700 "$exchange/Requests"
      (umask 077 && printf '%s' '{"op":"ask","dest":"/Volumes/Archive","sources":["/a.txt"]}' >"$exchange/Requests/$name")
      taken=$("$host" --home "$home" take)
      test "$taken" = '{"file":"'$name'","op":"ask","dest":"\/Volumes\/Archive","sources":["\/a.txt"]}'
      test -z "$(ls -A "$exchange/Requests")"
    SH
    system "sh", testpath/"test.sh", bin/"skiffwise-host"
  end
end
