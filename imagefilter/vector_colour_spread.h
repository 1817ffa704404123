// Adding the luminance form's corrections to colour pixels, sixteen pixels
// (48 bytes) at a time in 128-bit vectors. Included by the vector kernels'
// files inside their anonymous namespace, after QV_VECTOR is defined.

// Eight pixels' corrections spread to the 24 bytes of their colour:
// c0 c0 c0 c1 c1 c1 c2 c2 | c2 c3 c3 c3 c4 c4 c4 c5 | c5 c5 c6 c6 c6 c7 c7 c7.
QV_VECTOR inline void SpreadToColour(__m128i v, __m128i* out) {
  const __m128i a = _mm_shufflelo_epi16(v, _MM_SHUFFLE(1, 0, 0, 0));
  const __m128i b = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 2, 1, 1));
  out[0] = _mm_unpacklo_epi64(a, b);
  const __m128i c = _mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 2));
  const __m128i d = _mm_shufflehi_epi16(v, _MM_SHUFFLE(1, 0, 0, 0));
  out[1] = _mm_castpd_si128(_mm_move_sd(_mm_castsi128_pd(d), _mm_castsi128_pd(c)));
  const __m128i e = _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 2, 1, 1));
  const __m128i f = _mm_shufflehi_epi16(v, _MM_SHUFFLE(3, 3, 3, 2));
  out[2] = _mm_unpackhi_epi64(e, f);
}

// Adds sixteen pixels' corrections (eight in each vector) to their 48 colour
// bytes, clamped to 0..255.
QV_VECTOR inline void CorrectSixteenPixels(const uint8_t* colour, uint8_t* out, __m128i first,
                                           __m128i second) {
  __m128i spread[6];
  SpreadToColour(first, spread);
  SpreadToColour(second, spread + 3);
  const __m128i zero = _mm_setzero_si128();
  __m128i bytes[3];
  for (int v = 0; v < 3; ++v)
    bytes[v] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + 16 * v));
  for (int v = 0; v < 3; ++v) {
    const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(bytes[v], zero), spread[2 * v]);
    const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(bytes[v], zero), spread[2 * v + 1]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * v), _mm_packus_epi16(lo, hi));
  }
}
