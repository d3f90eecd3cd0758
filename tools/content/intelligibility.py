#!/usr/bin/python3
"""How well a listener that knows only the curriculum's words understands a voice.

A speech recogniser with a closed vocabulary (every word of jwords.tsv and
kk_reco.tsv, one word per utterance) listens to each word as a voice says it
and picks the word it heard. The share it gets right is a rough, repeatable
measure of how clear the recordings are; the words it misses are the first
ones to listen to. Reversed audio is the floor: no voice should be near it.

    tools/content/intelligibility.py [--content DIR] [--voices LIST] [--data-folder DIR]
                                     [--jobs N] [--limit N] [--show-misses N] [--pairs]

--pairs runs the minimal-pair test instead: for each contrast the curriculum
teaches (short vowels, long against short, consonants), a recogniser that
knows only the two words of a pair (bag / beg) picks the one it heard. It
prints the share right per contrast and per voice, and the words a voice
gets wrong, to choose per word between the voice reading the text and
reading the KK (content/speak-from-kk.txt) and to list for human recording.

Voices (comma-separated): espeak (espeak-ng -v en-us -s 140), rms, awb, slt,
rms-stretch (rms with duration_stretch 1.15), kal, <voice>-kk (flite spoken from
the word's KK transcription through content/voice-phones.tsv) and <voice>-reversed.
--data-folder measures the recordings a built data folder actually holds
(xp3/<word>.xp3), reported as the voice "built1"; given again, the next
folder is "built2" (a folder before and after a change, in one run).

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
    elif voice.startswith("built"):
        mp3 = wav + ".mp3"
        folder = args.data_folder[int(voice[len("built"):] or 1) - 1]
        unscramble_xp3(os.path.join(folder, "xp3", word + ".xp3"), mp3)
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
    return voice, word, hear(_decoder, base, word, kk, wav, args, reverse)


def hear(decoder, voice, word, kk, wav, args, reverse=False):
    """What the decoder heard when the voice said the word ("<Error>" when it could not)."""
    try:
        synthesise(voice, word, kk, wav, args)
        raw = to_raw(wav, reverse)
    except (subprocess.CalledProcessError, OSError) as e:
        return "<%s>" % type(e).__name__
    decoder.start_utt()
    decoder.process_raw(raw, False, True)
    decoder.end_utt()
    hyp = decoder.hyp()
    return hyp.hypstr if hyp else ""


# Minimal pairs over the contrasts the curriculum teaches: (contrast, word, partner).
# The first word is a curriculum word; the partner may be any English word the
# recogniser's dictionary knows.
MINIMAL_PAIRS = [
    ("a-e [æ/ɛ]", "bag", "beg"), ("a-e [æ/ɛ]", "man", "men"), ("a-e [æ/ɛ]", "sad", "said"),
    ("a-e [æ/ɛ]", "bat", "bet"), ("a-e [æ/ɛ]", "pen", "pan"), ("a-e [æ/ɛ]", "ten", "tan"),
    ("a-e [æ/ɛ]", "bed", "bad"), ("a-e [æ/ɛ]", "leg", "lag"),
    ("i-e [ɪ/ɛ]", "big", "beg"), ("i-e [ɪ/ɛ]", "pig", "peg"), ("i-e [ɪ/ɛ]", "pin", "pen"),
    ("i-e [ɪ/ɛ]", "sit", "set"), ("i-e [ɪ/ɛ]", "lip", "lep"), ("i-e [ɪ/ɛ]", "net", "nit"),
    ("i-ee [ɪ/i]", "ship", "sheep"), ("i-ee [ɪ/i]", "sheep", "ship"), ("i-ee [ɪ/i]", "sit", "seat"),
    ("i-ee [ɪ/i]", "lip", "leap"), ("i-ee [ɪ/i]", "feet", "fit"), ("i-ee [ɪ/i]", "green", "grin"),
    ("o-u [ɑ/ʌ]", "hot", "hut"), ("o-u [ɑ/ʌ]", "cup", "cop"), ("o-u [ɑ/ʌ]", "duck", "dock"),
    ("o-u [ɑ/ʌ]", "rock", "ruck"), ("o-u [ɑ/ʌ]", "bus", "boss"),
    ("a-u [æ/ʌ]", "cat", "cut"), ("a-u [æ/ʌ]", "bag", "bug"), ("a-u [æ/ʌ]", "cup", "cap"),
    ("a-u [æ/ʌ]", "hat", "hut"),
    ("long-short a", "hat", "hate"), ("long-short a", "man", "mane"), ("long-short a", "cap", "cape"),
    ("long-short i", "kite", "kit"), ("long-short i", "bike", "bick"), ("long-short i", "ride", "rid"),
    ("long-short o", "home", "hom"), ("long-short o", "bone", "bon"), ("long-short o", "hot", "hote"),
    ("long-short u", "cube", "cub"), ("long-short u", "cute", "cut"),
    ("th-s [θ/s]", "mouth", "mouse"), ("th-s [θ/s]", "thank", "sank"), ("th-s [θ/s]", "think", "sink"),
    ("th-s [θ/s]", "bath", "bass"),
    ("th-f [θ/f]", "three", "free"), ("th-f [θ/f]", "free", "three"),
    ("th-d [ð/d]", "then", "den"), ("th-d [ð/d]", "they", "day"),
    ("sh-ch [ʃ/tʃ]", "ship", "chip"), ("sh-ch [ʃ/tʃ]", "chin", "shin"), ("sh-ch [ʃ/tʃ]", "sheep", "cheap"),
    ("sh-s [ʃ/s]", "ship", "sip"), ("sh-s [ʃ/s]", "she", "see"),
    ("f-v [f/v]", "fan", "van"), ("f-v [f/v]", "van", "fan"),
    ("b-v [b/v]", "van", "ban"), ("b-v [b/v]", "best", "vest"),
    ("l-r [l/r]", "light", "right"), ("l-r [l/r]", "rock", "lock"), ("l-r [l/r]", "lock", "rock"),
    ("l-r [l/r]", "read", "lead"),
    ("n-ng [n/ŋ]", "sun", "sung"), ("n-ng [n/ŋ]", "win", "wing"), ("n-ng [n/ŋ]", "king", "kin"),
    ("s-z [s/z]", "bus", "buzz"), ("s-z [s/z]", "buzz", "bus"),
]


def pair_models(pair, cmu, phone_map, words, tmp):
    """A dictionary and a two-word grammar for one pair; None when a word has no pronunciation."""
    _, a, b = pair
    name = "%s-%s" % (grammar_name(a), grammar_name(b))
    dict_path = os.path.join(tmp, name + ".dict")
    with open(dict_path, "w", encoding="utf-8") as d:
        for w in (a, b):
            prons = cmu.get(w.lower())
            if not prons and w in words:
                phones = kk_to_phones(words[w], phone_map)
                prons = [" ".join(p.upper() for p in phones)] if phones else None
            if not prons:
                return None
            for i, p in enumerate(prons):
                d.write("%s %s\n" % (grammar_name(w) if i == 0 else "%s(%d)" % (grammar_name(w), i + 1), p))
    gram_path = os.path.join(tmp, name + ".gram")
    with open(gram_path, "w", encoding="utf-8") as g:
        g.write("#JSGF V1.0;\ngrammar pair;\npublic <word> = %s | %s;\n" % (grammar_name(a), grammar_name(b)))
    return dict_path, gram_path


def recognise_pair(task):
    voice, pair, kk, dict_path, gram_path, tmp, args = task
    from pocketsphinx import Decoder
    config = Decoder.default_config()
    config.set_string("-hmm", os.path.join(MODEL, "en-us"))
    config.set_string("-dict", dict_path)
    config.set_string("-jsgf", gram_path)
    config.set_string("-logfn", os.devnull)
    decoder = Decoder(config)
    word = pair[1]
    wav = os.path.join(tmp, "%d-pair-%s.wav" % (os.getpid(), grammar_name(word)))
    return voice, pair, hear(decoder, voice, word, kk, wav, args)


def read_cmudict():
    cmu = {}
    with open(CMUDICT, encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.split()
            if parts:
                cmu.setdefault(re.sub(r"\(\d+\)$", "", parts[0]), []).append(" ".join(parts[1:]))
    return cmu


def run_pairs(args, words, voices):
    cmu = read_cmudict()
    pairs = [p for p in MINIMAL_PAIRS if p[1] in words]
    with tempfile.TemporaryDirectory(prefix="minimal-pairs-") as tmp:
        tasks = []
        for p in pairs:
            models = pair_models(p, cmu, args.phone_map, words, tmp)
            if models is None:
                print("no pronunciation for %s / %s: left out" % (p[1], p[2]))
                continue
            tasks += [(v, p, words[p[1]]) + models + (tmp, args) for v in voices]
        with multiprocessing.Pool(args.jobs) as pool:
            results = pool.map(recognise_pair, tasks, chunksize=4)
    contrasts = sorted({p[0] for _, p, _ in results}, key=lambda c: [q[0] for q in MINIMAL_PAIRS].index(c))
    print("%-16s" % "contrast" + "".join("%14s" % v for v in voices))
    for c in contrasts + ["all"]:
        row = "%-16s" % c
        for v in voices:
            mine = [(p, h) for vv, p, h in results if vv == v and (c == "all" or p[0] == c)]
            right = sum(1 for p, h in mine if h == grammar_name(p[1]))
            row += "%13.1f%%" % (100.0 * right / max(1, len(mine)))
        print(row)
    for v in voices:
        missed = ["%s (heard %s)" % (p[1], h or "-") for vv, p, h in results if vv == v and h != grammar_name(p[1])]
        print("\n%s missed %d: %s" % (v, len(missed), ", ".join(missed)))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--content", default=os.path.join(here, "..", "..", "content"))
    ap.add_argument("--voices", default="espeak,rms,rms-stretch,awb,slt,rms-reversed")
    ap.add_argument("--data-folder", action="append", default=[],
                    help="also measure this built data folder's recordings (voice built1; repeat for built2, ...)")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--limit", type=int, default=0, help="only the first N words (a quick look)")
    ap.add_argument("--show-misses", type=int, default=40, help="missed words listed per voice (0: all)")
    ap.add_argument("--pairs", action="store_true", help="the minimal-pair test instead of the word test")
    args = ap.parse_args()

    words = curriculum_words(args.content)
    if args.limit:
        words = dict(list(words.items())[:args.limit])
    voices = [v for v in args.voices.split(",") if v]
    voices += ["built%d" % (i + 1) for i in range(len(args.data_folder))]
    phone_map = read_phone_map(args.content)
    args.phone_map = phone_map
    if args.pairs:
        run_pairs(args, words, voices)
        return 0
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
