#!/usr/bin/python3
"""How well a listener that knows only the curriculum's words understands a voice.

A speech recogniser with a closed vocabulary (every word of jwords.tsv and
kk_reco.tsv, one word per utterance) listens to each word as a voice says it
and picks the word it heard. The share it gets right is a rough, repeatable
measure of how clear the recordings are; the words it misses are the first
ones to listen to. Reversed audio is the floor: no voice should be near it.

    tools/content/intelligibility.py [--content DIR] [--voices LIST] [--data-folder DIR]
                                     [--jobs N] [--limit N] [--show-misses N]

Voices (comma-separated): espeak (espeak-ng -v en-us -s 140), rms, awb, slt,
rms-stretch (rms with duration_stretch 1.15), kal, <voice>-kk (flite spoken from
the word's KK transcription through content/voice-phones.tsv) and <voice>-reversed.
--data-folder measures the recordings a built data folder actually holds
(xp3/<word>.xp3), reported as the voice "built".

Needs the Debian packages pocketsphinx-en-us, python3-pocketsphinx, flite,
espeak-ng, lame and sox. Not part of the test run: it takes minutes.
"""

import argparse
import multiprocessing
import os
import re
import subprocess
import sys
import tempfile

MODEL = "/usr/share/pocketsphinx/model/en-us"
CMUDICT = os.path.join(MODEL, "cmudict-en-us.dict")


def read_table(path):
    rows, header = [], None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cells = line.split("\t")
            if header is None:
                header = cells
                continue
            rows.append(dict(zip(header, cells)))
    return rows


def read_phone_map(content):
    """voice-phones.tsv: KK code sequence -> flite phones."""
    table = {}
    with open(os.path.join(content, "voice-phones.tsv"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            code, phones = line.split("\t")[:2]
            table[code] = phones.split()
    return table


def kk_to_phones(kk, table):
    """Longest match first, as the builder does; None when a code has no phone."""
    out, i, kk = [], 0, kk.strip("()[]")
    longest = max(len(k) for k in table)
    while i < len(kk):
        if kk[i] in " 579:":
            i += 1
            continue
        for n in range(longest, 0, -1):
            if kk[i:i + n] in table:
                out += table[kk[i:i + n]]
                i += n
                break
        else:
            return None
    return out


def curriculum_words(content):
    words = {}
    for name in ("jwords", "kk_reco"):
        for row in read_table(os.path.join(content, "tables", name + ".tsv")):
            w = row["word"]
            kk = row.get("phonetic")
            if kk is None:
                kk = row["opt" + row["answer"]]
            words.setdefault(w, kk)
    return words


def grammar_name(word):
    """A token the decoder's dictionary and grammar accept."""
    return re.sub(r"[^a-z0-9]", "_", word.lower())


def write_models(words, phone_map, tmp):
    cmu = {}
    with open(CMUDICT, encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            head = re.sub(r"\(\d+\)$", "", parts[0])
            cmu.setdefault(head, []).append(" ".join(parts[1:]))
    dict_path = os.path.join(tmp, "words.dict")
    derived = []
    with open(dict_path, "w", encoding="utf-8") as d:
        for w, kk in words.items():
            token = grammar_name(w)
            prons = cmu.get(w.lower())
            if not prons:
                phones = kk_to_phones(kk, phone_map) or []
                prons = [" ".join(p.upper() for p in phones)]
                derived.append(w)
            for i, p in enumerate(prons):
                d.write("%s %s\n" % (token if i == 0 else "%s(%d)" % (token, i + 1), p))
    gram_path = os.path.join(tmp, "words.gram")
    tokens = sorted({grammar_name(w) for w in words})
    with open(gram_path, "w", encoding="utf-8") as g:
        g.write("#JSGF V1.0;\ngrammar words;\npublic <word> = %s;\n" % " | ".join(tokens))
    return dict_path, gram_path, derived


def to_raw(wav, reverse=False):
    """16 kHz, 16-bit mono PCM, as the acoustic model wants it."""
    cmd = ["sox", wav, "-t", "raw", "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", "-"]
    if reverse:
        cmd.append("reverse")
    return subprocess.run(cmd, check=True, capture_output=True).stdout


def unscramble_xp3(path, out_mp3):
    data = bytearray(open(path, "rb").read())
    n = min(len(data), 4096)
    even = data[0:n:2]
    even.reverse()
    data[0:len(even) * 2:2] = even
    open(out_mp3, "wb").write(bytes(data))


def synthesise(voice, word, kk, wav, args):
    if voice == "espeak":
        subprocess.run(["espeak-ng", "-v", "en-us", "-s", "140", "-w", wav], input=(word + "\n").encode(), check=True)
    elif voice == "built":
        mp3 = wav + ".mp3"
        unscramble_xp3(os.path.join(args.data_folder, "xp3", word + ".xp3"), mp3)
        subprocess.run(["lame", "--quiet", "--decode", mp3, wav], check=True)
    else:
        name, stretch = voice, None
        if voice.endswith("-kk"):
            phones = kk_to_phones(kk, args.phone_map)
            subprocess.run(["flite", "-voice", voice[:-len("-kk")], "-p", " ".join(["pau"] + phones + ["pau"]),
                            "-o", wav], check=True, capture_output=True)
            return
        if voice.endswith("-stretch"):
            name, stretch = voice[:-len("-stretch")], "1.15"
        cmd = ["flite", "-voice", name, "-t", word, "-o", wav]
        if stretch:
            cmd[1:1] = ["--setf", "duration_stretch=" + stretch]
        subprocess.run(cmd, check=True, capture_output=True)


_decoder = None


def init_worker(dict_path, gram_path):
    global _decoder
    from pocketsphinx import Decoder
    config = Decoder.default_config()
    config.set_string("-hmm", os.path.join(MODEL, "en-us"))
    config.set_string("-dict", dict_path)
    config.set_string("-jsgf", gram_path)
    config.set_string("-logfn", os.devnull)
    _decoder = Decoder(config)


def recognise(task):
    voice, word, kk, tmp, args = task
    base, reverse = voice, voice.endswith("-reversed")
    if reverse:
        base = voice[:-len("-reversed")]
    wav = os.path.join(tmp, "%d-%s.wav" % (os.getpid(), grammar_name(word)))
    try:
        synthesise(base, word, kk, wav, args)
        raw = to_raw(wav, reverse)
    except (subprocess.CalledProcessError, OSError) as e:
        return voice, word, "<%s>" % type(e).__name__
    _decoder.start_utt()
    _decoder.process_raw(raw, False, True)
    _decoder.end_utt()
    hyp = _decoder.hyp()
    return voice, word, (hyp.hypstr if hyp else "")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--content", default=os.path.join(here, "..", "..", "content"))
    ap.add_argument("--voices", default="espeak,rms,rms-stretch,awb,slt,rms-reversed")
    ap.add_argument("--data-folder", help="also measure this built data folder's recordings")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--limit", type=int, default=0, help="only the first N words (a quick look)")
    ap.add_argument("--show-misses", type=int, default=40, help="missed words listed per voice (0: all)")
    args = ap.parse_args()

    words = curriculum_words(args.content)
    if args.limit:
        words = dict(list(words.items())[:args.limit])
    voices = [v for v in args.voices.split(",") if v]
    if args.data_folder:
        voices.append("built")
    phone_map = read_phone_map(args.content)
    args.phone_map = phone_map
    with tempfile.TemporaryDirectory(prefix="intelligibility-") as tmp:
        dict_path, gram_path, derived = write_models(words, phone_map, tmp)
        if derived:
            print("pronunciation taken from the KK transcription (not in the recogniser's dictionary): "
                  + ", ".join(derived))
        tasks = [(v, w, kk, tmp, args) for v in voices for w, kk in words.items()]
        with multiprocessing.Pool(args.jobs, init_worker, (dict_path, gram_path)) as pool:
            results = pool.map(recognise, tasks, chunksize=8)
    # A homophone of the word (no/know) is as right as the word itself.
    heard = {}
    for w, kk in words.items():
        heard.setdefault(grammar_name(w), re.sub(r"[579 ()\[\]]", "", kk))

    def is_right(w, h):
        return h == grammar_name(w) or (h in heard and heard[h] == heard[grammar_name(w)])

    print("%-16s %8s %8s" % ("voice", "words", "right"))
    for v in voices:
        mine = [(w, h) for vv, w, h in results if vv == v]
        right = sum(1 for w, h in mine if is_right(w, h))
        print("%-16s %8d %7.1f%%" % (v, len(mine), 100.0 * right / max(1, len(mine))))
    for v in voices:
        missed = [(w, h) for vv, w, h in results if vv == v and not is_right(w, h)]
        if not missed or v.endswith("-reversed"):
            continue
        shown = missed if args.show_misses == 0 else missed[:args.show_misses]
        print("\n%s missed %d: %s%s" % (v, len(missed), ", ".join("%s (%s)" % (w, h or "-") for w, h in shown),
                                        "" if len(shown) == len(missed) else ", ..."))
    return 0


if __name__ == "__main__":
    sys.exit(main())
