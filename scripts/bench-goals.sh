#!/usr/bin/env bash
# Measures every speed goal side by side: each row's own benchmark and its reference run in the
# same invocation of one benchmark program (5 repetitions, medians), and prints one table.
# The client rows measure the client process itself (launch, memory over two hands, an idle
# table). Exit status 0 only when every row meets its goal.
#   scripts/bench-goals.sh [--build DIR] [--pin CPU]
# --build DIR  the build tree (default: build)
# --pin CPU    run the benchmark programs pinned to CPU; the round trip is then measured both
#              unpinned and pinned
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
pin=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --pin) pin="$2"; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--pin CPU]" >&2; exit 2 ;;
  esac
done

# program | row | ours | reference | goal ("ratio >= x": reference time / ours; "ours/ref <= x")
rows=(
  "engine_blit_bench|engine alpha-over blit 32x32|Engine/RgbaAlpha/0|Pixman/Over/0|>=|1.0"
  "engine_blit_bench|engine alpha-over blit 64x96|Engine/RgbaAlpha/1|Pixman/Over/1|>=|1.0"
  "engine_blit_bench|engine 2x scaled blit 32x32|Engine/ScaledDraw2x/0|Pixman/ScaledOver2xNearest/0|>=|1.0"
  "engine_blit_bench|engine 2x scaled blit 64x96|Engine/ScaledDraw2x/1|Pixman/ScaledOver2xNearest/1|>=|1.0"
  "engine_blit_bench|engine keyed blit 32x32|Engine/Rgba/0|Pixman/KeyedCopy/0|>=|1.0"
  "engine_blit_bench|engine keyed blit 64x96|Engine/Rgba/1|Pixman/KeyedCopy/1|>=|1.0"
  "gdi_blit_bench|GDI AlphaBlend 32x32|BM_GdiAlphaBlend/0|BM_PixmanOver/0|>=|1.0"
  "gdi_blit_bench|GDI AlphaBlend 64x96|BM_GdiAlphaBlend/1|BM_PixmanOver/1|>=|1.0"
  "gdi_blit_bench|GDI StretchBlt COLORONCOLOR 64x96|BM_GdiStretchBlt/1/3|BM_PixmanScaled/1/3|>=|1.0"
  "gdi_blit_bench|GDI StretchBlt HALFTONE 64x96|BM_GdiStretchBlt/1/4|BM_PixmanScaled/1/4|>=|1.0"
  "gdi_blit_bench|GDI BitBlt 32x32|BM_GdiBitBltSrcCopy/0|BM_PixmanSrcCopy/0|>=|1.0"
  "gdi_blit_bench|GDI BitBlt 64x96|BM_GdiBitBltSrcCopy/1|BM_PixmanSrcCopy/1|>=|1.0"
  "gdi_blit_bench|GDI BitBlt 32x32 from a sheet|BM_GdiBitBltPiece/0|BM_PixmanSrcPiece/0|>=|1.0"
  "gdi_blit_bench|GDI BitBlt 64x96 from a sheet|BM_GdiBitBltPiece/1|BM_PixmanSrcPiece/1|>=|1.0"
  "net_bench|1 KiB packet encode+decode|BM_EncodeAndDecodePacket|BM_RawEvpAes128EcbBothWays|>=|0.9"
  "net_bench|1 KiB request encode+decode|BM_EncodeAndDecodeRequest|BM_RawEvpAes128EcbBothWays|>=|0.9"
  "connection_bench|round trip, unpinned|BM_SendAndWaitRoundTrip/real_time|BM_PlainTcpPingPong/real_time|<=|1.3"
  "image_decode_bench|JPEG decode 1024x768|BM_Jpeg_Photo_Ours|BM_Jpeg_Photo_Libjpeg|>=|0.9"
  "image_decode_bench|JPEG decode 64x64|BM_Jpeg_Icon_Ours|BM_Jpeg_Icon_Libjpeg|>=|0.9"
  "image_decode_bench|PNG decode with alpha 1024x768|BM_Png_Alpha_Ours|BM_Png_Alpha_Libpng|>=|0.9"
  # Sprites made as the game data makes them: opaque inside, transparent outside, blended edges.
  "engine_blit_bench|engine alpha over, sprite 32x32|Engine/SpriteOver/0|Pixman/SpriteOver/0|>=|1.2"
  "engine_blit_bench|engine alpha over, sprite 64x96|Engine/SpriteOver/1|Pixman/SpriteOver/1|>=|1.2"
  "engine_blit_bench|engine 2x scaled over, sprite 32x32|Engine/SpriteScaledDraw2x/0|Pixman/SpriteScaledOver2xNearest/0|>=|1.2"
  "engine_blit_bench|engine 2x scaled over, sprite 64x96|Engine/SpriteScaledDraw2x/1|Pixman/SpriteScaledOver2xNearest/1|>=|1.2"
  "gdi_blit_bench|GDI AlphaBlend, sprite 32x32|BM_GdiAlphaBlendSprite/0|BM_PixmanOverSprite/0|>=|1.2"
  "gdi_blit_bench|GDI AlphaBlend, sprite 64x96|BM_GdiAlphaBlendSprite/1|BM_PixmanOverSprite/1|>=|1.2"
  # The same sprites without runs (drawn at run time, or written after they were loaded), and
  # AlphaBlend's row by row path: bitmaps stored bottom-up, and a sprite enlarged twice.
  "engine_blit_bench|engine over, no runs, sprite 32x32|Engine/SpriteOverNoRuns/0|Pixman/SpriteOver/0|>=|1.2"
  "engine_blit_bench|engine over, no runs, sprite 64x96|Engine/SpriteOverNoRuns/1|Pixman/SpriteOver/1|>=|1.2"
  "engine_blit_bench|engine 2x, no runs, sprite 32x32|Engine/SpriteScaledDraw2xNoRuns/0|Pixman/SpriteScaledOver2xNearest/0|>=|1.2"
  "engine_blit_bench|engine 2x, no runs, sprite 64x96|Engine/SpriteScaledDraw2xNoRuns/1|Pixman/SpriteScaledOver2xNearest/1|>=|1.2"
  "gdi_blit_bench|GDI AlphaBlend, bottom-up 32x32|BM_GdiAlphaBlendSpriteBottomUp/0|BM_PixmanOverSprite/0|>=|1.2"
  "gdi_blit_bench|GDI AlphaBlend, bottom-up 64x96|BM_GdiAlphaBlendSpriteBottomUp/1|BM_PixmanOverSprite/1|>=|1.2"
  "gdi_blit_bench|GDI AlphaBlend 2x, sprite 32x32|BM_GdiAlphaBlendSpriteScaled2x/0|BM_PixmanOverSpriteScaled2x/0|>=|1.2"
  "gdi_blit_bench|GDI AlphaBlend 2x, sprite 64x96|BM_GdiAlphaBlendSpriteScaled2x/1|BM_PixmanOverSpriteScaled2x/1|>=|1.2"
  "gdi_blit_bench|HALFTONE 3/2 enlargement 32x32|BM_GdiStretchBlt/0/4|BM_PixmanBilinear/0|>=|1.0"
  "gdi_blit_bench|HALFTONE 3/2 enlargement 64x96|BM_GdiStretchBlt/1/4|BM_PixmanBilinear/1|>=|1.0"
  "gdi_blit_bench|HALFTONE 3/2 enlargement 1024x768|BM_GdiStretchBlt/2/4|BM_PixmanBilinear/2|>=|1.0"
  "gdi_text_bench|TextOutA, one chat line|BM_TextOutChatLine32|BM_FreeTypeCachedChatLine|>=|1.0"
)
if [ -n "$pin" ]; then
  rows+=("connection_bench@$pin|round trip, pinned to CPU $pin|BM_SendAndWaitRoundTrip/real_time|BM_PlainTcpPingPong/real_time|<=|1.3")
fi

# The client as a process, one run of client_bench (the launch five times, two hands, an idle
# table fresh and after a hand): program | row | benchmark | figure (the median time in ms, or a
# counter) | scale | goal
# (the figure divided by the scale must stay at or below the goal). With xvfb-run at hand the
# launch, the hands and the idle table are measured again with the real window.
client_rows=(
  "client_bench|launch to game window (ms)|BM_WindowUp/iterations:5/manual_time|time_ms|1|300"
  "client_bench|client peak RSS, two hands (MB)|BM_RssInGame/iterations:1|peak_rss_kB|1024|50"
  "client_bench|client idle at a table (% of a core)|BM_IdleTableCpu/iterations:1|cpu_percent|1|1"
  "client_bench|idle after a hand (% of a core)|BM_IdleAfterHandCpu/iterations:1|cpu_percent|1|1"
)
if command -v xvfb-run >/dev/null; then
  client_rows+=(
    "client_bench@sdl|launch with a real window (ms)|BM_WindowUp/iterations:5/manual_time|time_ms|1|300"
    "client_bench@sdl|peak RSS with a real window (MB)|BM_RssInGame/iterations:1|peak_rss_kB|1024|50"
    "client_bench@sdl|idle with a real window (% of a core)|BM_IdleTableCpu/iterations:1|cpu_percent|1|1"
    "client_bench@sdl|idle after a hand, real window (% of a core)|BM_IdleAfterHandCpu/iterations:1|cpu_percent|1|1"
  )
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One run per program (and per pinning), with only the benchmarks the rows name.
declare -A names
for r in "${rows[@]}"; do
  IFS='|' read -r prog _ ours ref _ _ <<<"$r"
  names[$prog]+="${names[$prog]:+|}${ours%/real_time}|${ref%/real_time}"
done
for prog in "${!names[@]}"; do
  exe="$build/bench/${prog%@*}"
  [ -x "$exe" ] || { echo "missing $exe (build the bench targets first)" >&2; exit 2; }
  run=("$exe")
  if [[ $prog == *@* ]]; then
    run=(taskset -c "${prog#*@}" "$exe")
  elif [ -n "$pin" ] && [ "$prog" != connection_bench ]; then
    run=(taskset -c "$pin" "$exe")
  fi
  echo "running ${run[*]}" >&2
  # Repetitions of ours and the reference take turns, so that a busy moment weighs on both.
  "${run[@]}" --benchmark_filter="^(${names[$prog]})(/real_time)?\$" --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_out="$out/$prog.json" --benchmark_out_format=json \
    >/dev/null 2>"$out/$prog.log" || { cat "$out/$prog.log" >&2; exit 2; }
  # name <tab> median time in ns (wall time for the real-time benchmarks, else CPU time)
  jq -r '.benchmarks[] | select(.aggregate_name == "median")
         | [.run_name, (if (.run_name | endswith("/real_time")) then .real_time else .cpu_time end)
            * ({"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[.time_unit])] | @tsv' \
    "$out/$prog.json" | sed "s|^|$prog\t|" >>"$out/medians.tsv"
done

# The client runs: each figure from its own benchmark entry (a median time, or a counter).
for prog in client_bench client_bench@sdl; do
  if [ "$prog" = client_bench@sdl ] && ! command -v xvfb-run >/dev/null; then continue; fi
  exe="$build/bench/client_bench"
  [ -x "$exe" ] || { echo "missing $exe (build the bench targets first)" >&2; exit 2; }
  run=("$exe")
  filter='^(BM_WindowUp|BM_RssInGame|BM_IdleTableCpu|BM_IdleAfterHandCpu)'
  if [ "$prog" = client_bench@sdl ]; then
    run=(env PXQD_DISPLAY=sdl xvfb-run -a -s "-screen 0 1280x1024x24" "$exe")
  fi
  [ -n "$pin" ] && run=(taskset -c "$pin" "${run[@]}")
  echo "running ${run[*]}" >&2
  "${run[@]}" --benchmark_filter="$filter" --benchmark_out="$out/$prog.json" --benchmark_out_format=json \
    >/dev/null 2>"$out/$prog.log" || { cat "$out/$prog.log" >&2; exit 2; }
  jq -r '.benchmarks[] | [.run_name, (.real_time * ({"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[.time_unit])),
         (.peak_rss_kB // ""), (.cpu_percent // "")] | @tsv' "$out/$prog.json" | sed "s|^|$prog\t|" >>"$out/client.tsv"
done

all_met=0
printf '%-36s %12s %12s %7s %14s  %s\n' row ours reference ratio goal result
for r in "${rows[@]}"; do
  IFS='|' read -r prog label ours ref cmp goal <<<"$r"
  line=$(awk -F'\t' -v p="$prog" -v o="$ours" -v f="$ref" -v c="$cmp" -v g="$goal" -v l="$label" '
    function show(ns) { return ns >= 1e6 ? sprintf("%.2f ms", ns / 1e6) : ns >= 1e3 ? sprintf("%.2f us", ns / 1e3) : sprintf("%.1f ns", ns) }
    $1 == p && $2 == o { a = $3 } $1 == p && $2 == f { b = $3 }
    END {
      if (a == "" || b == "") { printf "%-36s %s\n", l, "no result"; exit 1 }
      if (c == ">=") { ratio = b / a; met = ratio >= g; gl = "ref/ours >= " g }
      else { ratio = a / b; met = ratio <= g; gl = "ours/ref <= " g }
      printf "%-36s %12s %12s %6.3fx %14s  %s\n", l, show(a), show(b), ratio, gl, met ? "met" : "NOT MET"
      exit !met
    }' "$out/medians.tsv") || all_met=1
  echo "$line"
done
for r in "${client_rows[@]}"; do
  IFS='|' read -r prog label bench figure scale goal <<<"$r"
  line=$(awk -F'\t' -v p="$prog" -v b="$bench" -v f="$figure" -v s="$scale" -v g="$goal" -v l="$label" '
    $1 == p && $2 == b { v = (f == "time_ms") ? $3 : (f == "peak_rss_kB") ? $4 : $5 }
    END {
      if (v == "") { printf "%-36s %s\n", l, "no result"; exit 1 }
      x = v / s; met = x <= g
      printf "%-36s %12.2f %12s %7s %14s  %s\n", l, x, "-", "-", "<= " g, met ? "met" : "NOT MET"
      exit !met
    }' "$out/client.tsv") || all_met=1
  echo "$line"
done
exit $all_met
