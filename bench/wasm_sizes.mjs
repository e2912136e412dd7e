// What the wasm is made of: each function's code size, from the wasm itself,
// named by the link's symbol map and summed by where it comes from (the
// game's modules by their folder, the JSON library, SDL and its fonts and
// images, the C and C++ runtimes), so that growth is seen where it happens.
// Raw bytes of code; the share of each in the whole wasm beside it.
//
//   node bench/wasm_sizes.mjs [--wasm build/web/hwirodam.wasm] [--symbols build/web-cmake/hwirodam.js.symbols]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { REPO_ROOT, kb } from './web_rig.mjs';

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : fallback;
}

function leb(bytes, at) {
  let value = 0;
  let shift = 0;
  for (;;) {
    const b = bytes[at++];
    value += (b & 0x7f) * 2 ** shift;
    shift += 7;
    if (!(b & 0x80)) return [value, at];
  }
}

// The code size of each defined function, by its index among all functions.
function functionSizes(bytes) {
  let at = 8;
  let imported = 0;
  const sizes = new Map();
  let total = 0;
  while (at < bytes.length) {
    const id = bytes[at++];
    let size;
    [size, at] = leb(bytes, at);
    const end = at + size;
    if (id === 2) {
      // Imports: functions among them take the first indices.
      let count;
      let p;
      [count, p] = leb(bytes, at);
      for (let i = 0; i < count; i++) {
        for (let s = 0; s < 2; s++) {
          let len;
          [len, p] = leb(bytes, p);
          p += len;
        }
        const kind = bytes[p++];
        if (kind === 0) {
          imported += 1;
          [, p] = leb(bytes, p);
        } else if (kind === 1) {
          p += 1;
          const flags = bytes[p++];
          [, p] = leb(bytes, p);
          if (flags & 1) [, p] = leb(bytes, p);
        } else if (kind === 2) {
          const flags = bytes[p++];
          [, p] = leb(bytes, p);
          if (flags & 1) [, p] = leb(bytes, p);
        } else if (kind === 3) {
          p += 2;
        } else {
          // a tag
          p += 1;
          [, p] = leb(bytes, p);
        }
      }
    } else if (id === 10) {
      let count;
      let p;
      [count, p] = leb(bytes, at);
      for (let i = 0; i < count; i++) {
        let body;
        [body, p] = leb(bytes, p);
        sizes.set(imported + i, body);
        total += body;
        p += body;
      }
    }
    at = end;
  }
  return { sizes, total };
}

// Where a function comes from, by its demangled name.
const GROUPS = [
  ['JSON library (nlohmann)', /nlohmann::/],
  ['game: family (facts, store, caregiver)', /hwirodam::(\(anonymous namespace\)::)?(Family|FactFit|Caregiver|PageFamily|TextField|caregiver|family|fact_|check_fact|page_family)/],
  ['game: records (summary, view, report)', /hwirodam::(\(anonymous namespace\)::)?(Answer|Records|records|fold_answer|answer_summary)/],
  ['game: settings and resume point', /hwirodam::(\(anonymous namespace\)::)?(PlayerSettings|ResumePoint|player_settings|resume_point|load_player|save_player|load_resume|save_resume)/],
  ['game: session and answer logs', /hwirodam::(\(anonymous namespace\)::)?(SessionLogger|AnswerLog|PendingRows|session_|csv_|row_text|stopped_row|pending)/],
  ['game: browser layer', /hwirodam::(\(anonymous namespace\)::)?(WebDomOverlay|BrowserOverlayBridge|BrowserHostPage|HostPage|LoopSleep|_build_payload|to_json|json_|_capture_|_handle_action|page_|register_web|wake_web)|hwirodam_/],
  ['game: engine, screens, levels, texts', /hwirodam::/],
  ['game: static tables (constructors)', /^(__wasm_call_ctors|_GLOBAL__sub_I_)/],
  ['SDL2_ttf and FreeType', /^(Load_Glyph|load_truetype_glyph|Render_|IsMacResource|TTF_|FT_|ft_|tt_|cff_|ps_|af_|sfnt_|pfr_|t1_|t2_|T1_|FTC_|FT_Stream|Ft_|autofit|psh_|pcf_|bdf_|winfnt|gray_|ftc_)/i],
  ['SDL2_image and its codecs', /^(stbi|IMG_|png_|inflate|deflate|crc32|adler32|zcalloc|zcfree|_tr_|jpeg_|jinit)/],
  ['SDL2', /^(SDL_|Emscripten_|SDL|_SDL|Blit|JoystickByDevIndex)/],
  ['C++ runtime (libc++, libc++abi)', /^(std::|operator |__cxa|__cxxabiv1|__gxx|typeinfo|vtable|__dynamic_cast|__cxx_global|__clang_call_terminate|void std::|bool std::|char\* std::|int std::|unsigned long std::|long std::)/],
  ['C runtime and Emscripten', /./],
];

function main() {
  const wasmPath = option('--wasm', path.join(REPO_ROOT, 'build', 'web', 'hwirodam.wasm'));
  const symbolsPath = option('--symbols', path.join(REPO_ROOT, 'build', 'web-cmake', 'hwirodam.js.symbols'));
  const bytes = fs.readFileSync(wasmPath);
  const { sizes, total } = functionSizes(bytes);
  const names = new Map();
  const mangled = [];
  for (const line of fs.readFileSync(symbolsPath, 'utf8').split('\n')) {
    const at = line.indexOf(':');
    if (at > 0) {
      names.set(Number(line.slice(0, at)), line.slice(at + 1));
      mangled.push(line.slice(at + 1));
    }
  }
  const demangled = execFileSync('c++filt', [], { input: mangled.join('\n'), maxBuffer: 1 << 28 }).toString().split('\n');
  const plain = new Map(mangled.map((m, i) => [m, demangled[i]]));
  const sums = new Map(GROUPS.map(([g]) => [g, 0]));
  for (const [index, size] of sizes) {
    const name = plain.get(names.get(index)) || names.get(index) || '';
    const [group] = GROUPS.find(([, pattern]) => pattern.test(name));
    sums.set(group, sums.get(group) + size);
  }
  console.log(`The wasm's code by where it comes from (${kb(bytes.length)} in all, ${kb(total)} of it code):`);
  for (const [group, size] of [...sums].sort((a, b) => b[1] - a[1])) {
    console.log(`  ${group.padEnd(42)} ${kb(size).padStart(10)}   ${((size / bytes.length) * 100).toFixed(1).padStart(5)} %`);
  }
  console.log(`  ${'data, tables and the rest'.padEnd(42)} ${kb(bytes.length - total).padStart(10)}   ${(((bytes.length - total) / bytes.length) * 100).toFixed(1).padStart(5)} %`);
}

main();
